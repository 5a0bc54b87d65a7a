#pragma once

#include <array>
#include <memory>
#include <string>

#include "dialogs/dlgobjectadd.h"
#include "dialogs/modelessdialog.h"

class CDataExchange;
class COpenGLObject;

namespace Ui {
class CDlgObjectSettings;
}

// Dialog 136, "Objekte": the scene objects one at a time, chosen by name from
// a sorted list: pose, pose offsets, colour (shown to one decimal), the two
// display switches (acting at once) and the STL geometry file ("Update
// Geomerty" loads it). "Add Obj." asks for a name (dialog 137) and creates a
// grey passive object at the origin; "Delete Obj." asks first and removes a
// passive object from the scene and its section from the configuration.
// Objects of the platform and the servos keep their pose from their owners:
// their position, orientation and "Delete Obj." are disabled.
//
// Opening the window starts at the first object in name order.
//
// Threads: user-interface thread. Creating and deleting objects and changing
// their fields happen under the motion core's lock, so a playback or joystick move
// never sees the object list while it changes.
class CDlgObjectSettings : public CModelessDialog {
    Q_OBJECT
public:
    enum { IDD = 136 };
    enum {
        IDC_OBJECT_LIST = 1068,
        IDC_POSITION_X = 1080,            // position 1080-1082, offset 1083-1085,
        IDC_ORIENTATION_A = 1086,         // orientation 1086-1088, offset 1089-1091
        IDC_COLOR_R = 1110,               // to 1113 (alpha)
        IDC_SHOW_ORIGIN = 1103,
        IDC_SHOW_GEOMETRY = 1104,
        IDC_GEOMETRY_FILE = 1105,
        IDC_UPDATE_GEOMETRY = 1106,
        IDC_UPDATE = 1092,
        IDC_ADD = 1108,
        IDC_DELETE = 1109,
    };

    explicit CDlgObjectSettings(QWidget* parent = nullptr);
    ~CDlgObjectSettings() override;

    void Init();
    // bRead false skips the first reading of the controls: the caller has
    // just read them and found a field without a number, which would only
    // be reported a second time.
    void Refresh(bool bRead = true);
    void Apply();
    void Add();
    void Delete();
    void UpdateGeometry();
    // A display switch was clicked: 1103 or 1104.
    void ToggleSwitch(int nId);

    // The texts of the delete question for an object name.
    static QString DeleteCaption(const std::string& name);
    static QString DeleteText(const std::string& name);

    // A window of its own, kept above this one: a child's controls would be
    // found among this dialog's by their numbers.
    CDlgObjectAdd m_dlgAdd;

public slots:
    // Enter: applies, and the dialog stays open.
    void accept() override;
    void done(int result) override;
    void setVisible(bool visible) override;

private:
    void DoDataExchange(CDataExchange& dx);
    bool UpdateData(bool bSaveAndValidate);
    // Inserts the name where a sorted list puts it; its index.
    int InsertSorted(const QString& name);
    void RedrawViews();

    std::unique_ptr<Ui::CDlgObjectSettings> m_ui;
    bool m_bInitialising = false;

    std::string m_strObject;
    std::array<float, 3> m_position{};
    std::array<float, 3> m_positionOffset{};
    std::array<float, 3> m_orientation{};
    std::array<float, 3> m_orientationOffset{};
    std::array<float, 4> m_color{};
    int m_nShowOrigin = 0;
    int m_nShowGeometry = 0;
    std::string m_strGeometryFile;
};
