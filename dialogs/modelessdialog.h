#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>

// A settings dialog that the main frame opens and closes with its toggle
// command. The dialog object lives as long as the frame; only its window
// comes and goes. The open flag is set by the frame when it shows the
// window and cleared when the window goes, whether the frame closes it or
// the user does (OK, Cancel, Esc, the title bar's close button).
//
// Place: the first time the window opens it goes beside the main window
// where the screen has room for it (right, else left), else centred over the
// main window; afterwards it opens where the user left it. The place is kept
// in the configuration, section "dialogs", one key per dialog (its object
// name, "dlg<number>") with the frame's top-left corner "x,y"; a stored place
// from which the title bar could not be reached on any display is ignored.
class CModelessDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kPlacesSection = "dialogs";

    // nTemplate is the dialog's number; the object is named "dlg<number>".
    CModelessDialog(int nTemplate, const QString& caption, QWidget* parent);

    // Shows the window and sets the open flag.
    void OpenWindow();
    // Clears the open flag and takes the window away.
    void CloseWindow();

    // The flag the frame reads for its toggle and its tick mark. Most
    // dialogs carry their own; some use a process-wide one.
    virtual bool& OpenFlag() { return m_bOpen; }
    bool IsOpen() { return OpenFlag(); }

    int TemplateId() const { return m_nTemplate; }

    // Writes the window's place into the configuration when the window has
    // been shown in this run. Called once at exit, not on every move: while
    // the recorder works the store holds its script, not the configuration.
    void StorePlace() const;

    // Puts a window's frame (title bar and border included) at the place. A
    // window the window manager has not framed yet is placed by its client
    // area, so the border it is going to get, taken to be that of the model
    // window (the main window), is added.
    static void MoveFrame(QWidget& window, const QPoint& place, const QWidget* model);

    bool m_bOpen = false;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Place();

    int m_nTemplate;
    bool m_bPlaced = false;  // shown in this run: the window keeps its place
};

// Where dialog windows go. Rectangles and sizes are those of the window
// frame (title bar and border included) in desktop coordinates; areas are
// the displays' available areas.
namespace dialogplace {

// Beside the main window, top edges level: right of it when the area has
// room, else left of it, else centred over it. Always inside the area as far
// as the size allows.
QPoint Beside(const QRect& mainFrame, const QSize& frame, const QRect& area);
// Centred over the target, kept inside the area as far as the size allows.
QPoint CentredOver(const QRect& target, const QSize& frame, const QRect& area);
// Whether the user can reach the title bar of a frame placed there: enough
// of its top strip lies on one of the areas.
bool Reachable(const QRect& frame, const std::vector<QRect>& areas);
// "x,y" in both directions; anything else reads as no place.
std::optional<QPoint> Parse(const std::string& text);
std::string Format(const QPoint& place);

}  // namespace dialogplace
