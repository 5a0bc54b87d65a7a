#pragma once

#include <string>
#include <vector>

// A triangle soup built from simple convex solids and written as a binary STL
// file. Coordinates are built in centimetres; the file gets them multiplied by
// a scale (the program divides STL coordinates by 10, so the demo writes ×10).
//
// Every solid is convex, so each triangle is turned to face away from the
// solid's centre: callers never have to mind the winding.
class CMesh {
public:
    struct Vec {
        double x = 0.0;
        double y = 0.0;
        double z = 0.0;
    };
    struct Point2 {
        double u = 0.0;
        double v = 0.0;
    };
    // Which axis an extrusion or a cylinder runs along.
    enum class Axis { X, Y, Z };

    // Solids added from now on are turned by a about the y axis (degrees,
    // the program's A) and then moved by t: the placement of a servo housing
    // in the scene.
    void SetPlacement(double a, const Vec& t);
    void ClearPlacement();

    void AddBox(const Vec& lo, const Vec& hi);
    // A convex outline (counter-clockwise or clockwise, in the plane across
    // the axis: for Z the plane is (x, y), for Y it is (z, x), for X (y, z))
    // extruded from w0 to w1 along the axis.
    void AddPrism(const std::vector<Point2>& outline, Axis axis, double w0, double w1);
    // w0 and w1 are measured along the axis from the centre.
    void AddCylinder(const Vec& centre, Axis axis, double radius, double w0, double w1, int segments);
    void AddSphere(const Vec& centre, double radius, int rings, int segments);

    // Outlines for AddPrism.
    static std::vector<Point2> Circle(double u, double v, double radius, int segments);
    static std::vector<Point2> RoundedRect(double u0, double v0, double u1, double v1, double radius, int segmentsPerCorner);
    // The convex hull of circles of one radius around the given centres
    // (a plate with rounded corners around its holes).
    static std::vector<Point2> RoundedHull(const std::vector<Point2>& centres, double radius, int segmentsPerCircle);

    std::size_t FacetCount() const { return m_triangles.size(); }

    // Binary STL, little-endian: 80-byte header, facet count, 50-byte facets.
    // False when the file cannot be written completely.
    bool WriteStl(const std::string& path, const std::string& header, double scale) const;

private:
    struct Triangle {
        Vec a, b, c;
    };

    Vec Place(const Vec& p) const;
    void AddOutward(const Vec& a, const Vec& b, const Vec& c, const Vec& inside);

    std::vector<Triangle> m_triangles;
    double m_sinA = 0.0;
    double m_cosA = 1.0;
    Vec m_offset;
};
