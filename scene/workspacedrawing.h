#pragma once

#include <memory>

#include "values/vector3.h"
#include "model/workspaceworker.h"

// Draws the reachable workspace of the platform: the surface of the latest
// computation, translucent in its own colour, and a cross at the platform's
// current position, which shows through the surface. The scene calls Draw
// last in a frame while its workspace flag (SHOW_WORKSPACE) is set.
//
// Threads: user-interface thread only; Draw needs the render context.
class CWorkspaceDrawing {
public:
    // Sea green, so it stands apart from grids, struts and debug drawings.
    static constexpr float kColor[4] = {0.15f, 0.85f, 0.6f, 0.3f};

    CWorkspaceDrawing();
    // No longer drawn after this.
    ~CWorkspaceDrawing();

    CWorkspaceDrawing(const CWorkspaceDrawing&) = delete;
    CWorkspaceDrawing& operator=(const CWorkspaceDrawing&) = delete;

    void SetResult(std::shared_ptr<const workspaceResult> result);
    void Clear();
    const workspaceResult* Result() const { return m_pResult.get(); }

    // bLighting: whether the frame is lit (the surface is shaded then).
    // pPlattform: where the platform is now, marked inside the surface (none
    // when null).
    void Draw(bool bLighting, const Vector3* pPlattform) const;

private:
    std::shared_ptr<const workspaceResult> m_pResult;
};

// The drawing the scene draws, or null; set by its constructor.
extern CWorkspaceDrawing* theWorkspaceDrawing;
