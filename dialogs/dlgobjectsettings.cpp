/*
 * Shows and edits the scene object whose name is selected in a combo box, working on member copies
 * of its values. The handlers read the controls into the members with UpdateData, change the
 * model, and then call Refresh, which loads the members from the object again and shows them.
 * Objects are looked up by name at the moment of use, and no pointer to one is kept between
 * events. Code that changes the list itself blocks its signals and does the reading and refreshing
 * by hand.
 */
#include "dialogs/dlgobjectsettings.h"

#include <mutex>

#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>

#include "config/inifile.h"
#include "dialogs/dataexchange.h"
#include "dialogs/modelaccess.h"
#include "model/posemath.h"
#include "scene/openglfunctions.h"
#include "sceneobjects/openglobject.h"
#include "ui_dlgobjectsettings.h"

namespace {

// Type given to objects created in Add. Refresh compares with it to decide whether pose and
// deletion are open to the user, so both places must use the same text.
const char* const kPassive = "passiv";

// Poses are kept as arrays here so that DoDataExchange can pair element i with the control number
// first + i.
std::array<float, 3> ToArray(const Vector3& v)
{
    return {v.x, v.y, v.z};
}

Vector3 ToVector(const std::array<float, 3>& a)
{
    return {a[0], a[1], a[2]};
}

}  // namespace

CDlgObjectSettings::CDlgObjectSettings(QWidget* parent)
    : CModelessDialog(IDD, QString::fromUtf8("Objekte"), parent),
      // Not a child: its name edit is number 1111 like the green edit here,
      // and controls are found by number among all descendants.
      m_dlgAdd(nullptr),
      m_ui(std::make_unique<Ui::CDlgObjectSettings>())
{
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("dlg%1").arg(IDD));

    connect(m_ui->ctl1092, &QPushButton::clicked, this, &CDlgObjectSettings::Apply);
    // The reading puts the newly selected name into m_strObject, which Refresh then looks up.
    // Values typed for the previous object but not applied are replaced by those of the new one.
    connect(m_ui->ctl1068, &QComboBox::currentIndexChanged, this, [this] {
        const bool bRead = UpdateData(true);
        Refresh(bRead);
    });
    // clicked comes from the user and not from setChecked, so showing an object's state in Refresh
    // does not write it back to the model.
    connect(m_ui->ctl1103, &QCheckBox::clicked, this, [this] { ToggleSwitch(IDC_SHOW_ORIGIN); });
    connect(m_ui->ctl1104, &QCheckBox::clicked, this, [this] { ToggleSwitch(IDC_SHOW_GEOMETRY); });
    connect(m_ui->ctl1106, &QPushButton::clicked, this, &CDlgObjectSettings::UpdateGeometry);
    connect(m_ui->ctl1108, &QPushButton::clicked, this, &CDlgObjectSettings::Add);
    connect(m_ui->ctl1109, &QPushButton::clicked, this, &CDlgObjectSettings::Delete);
}

CDlgObjectSettings::~CDlgObjectSettings() = default;

// One field list serves both directions; dx knows whether it reads or shows. Control numbers are
// computed from the first of a run, so the numbers in the form must stay consecutive.
void CDlgObjectSettings::DoDataExchange(CDataExchange& dx)
{
    dx.ComboText(IDC_OBJECT_LIST, m_strObject);
    // Shown rounded (two decimals, colours one); a field left as shown
    // gives its exact value back.
    for (int i = 0; i < 3; ++i)
        dx.Float(IDC_POSITION_X + i, m_position[i], 2);
    // The offsets follow the three position fields: 1080 + 3 + i gives 1083 to 1085. The
    // orientation offsets are reached the same way from 1086.
    for (int i = 0; i < 3; ++i)
        dx.Float(IDC_POSITION_X + 3 + i, m_positionOffset[i], 2);
    for (int i = 0; i < 3; ++i)
        dx.Float(IDC_ORIENTATION_A + i, m_orientation[i], 2);
    for (int i = 0; i < 3; ++i)
        dx.Float(IDC_ORIENTATION_A + 3 + i, m_orientationOffset[i], 2);
    dx.Check(IDC_SHOW_ORIGIN, m_nShowOrigin);
    dx.Check(IDC_SHOW_GEOMETRY, m_nShowGeometry);
    for (int i = 0; i < 4; ++i)
        dx.Float(IDC_COLOR_R + i, m_color[i], 1);
    dx.Text(IDC_GEOMETRY_FILE, m_strGeometryFile);
}

// True reads the controls into the members, false shows the members. The result is false when the
// exchange failed; handlers pass it to Refresh so that the same bad field is not read twice.
bool CDlgObjectSettings::UpdateData(bool bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(dx);
    return !dx.Failed();
}

void CDlgObjectSettings::setVisible(bool visible)
{
    // Must be worked out before the base call, after which isVisible() no longer tells an opening
    // from a repeated show.
    const bool bOpening = visible && !isVisible();
    CModelessDialog::setVisible(visible);
    // Every opening starts at the first object in name order.
    if (bOpening && !m_bInitialising)
        Init();
}

void CDlgObjectSettings::Init()
{
    m_bInitialising = true;
    {
        // Clearing and filling the list changes its current index. Unblocked, that would run the
        // selection handler on a half-built list.
        const QSignalBlocker blocker(m_ui->ctl1068);
        m_ui->ctl1068->clear();
        QStringList names;
        // Only the names are copied inside ReadModel; sorting them and filling the control happen
        // after it returns.
        ReadModel([&] {
            for (const COpenGLObject* object : theObjects)
                names.append(QString::fromStdString(object->GetName()));
        });
        // The list shows the names sorted, as a sorted list control does.
        names.sort(Qt::CaseInsensitive);
        m_ui->ctl1068->addItems(names);
        // An empty scene selects nothing (-1); Refresh then finds no object and disables the
        // fields.
        m_ui->ctl1068->setCurrentIndex(names.isEmpty() ? -1 : 0);
    }
    UpdateData(false);
    UpdateData(true);
    Refresh();
    m_bInitialising = false;
}

// Loads the selected object into the members, enables what may be edited and shows the result.
// Callers that change the model must do so first, because the members are overwritten here from
// the object.
void CDlgObjectSettings::Refresh(bool bRead)
{
    if (bRead)
        UpdateData(true);
    // Both flags stay false when no object has the name, which switches off everything but the Add
    // button below.
    bool bFound = false;
    bool bPassive = false;
    ReadModel([&] {
        if (const COpenGLObject* object = FindObject(m_strObject)) {
            bFound = true;
            bPassive = object->GetType() == kPassive;
            m_position = ToArray(object->GetPosition());
            m_positionOffset = ToArray(object->GetPositionOffset());
            m_orientation = ToArray(object->GetOrientation());
            m_orientationOffset = ToArray(object->GetOrientationOffset());
            const std::array<float, 4> color = object->GetColor();
            for (int i = 0; i < 4; ++i)
                m_color[i] = color[i];
            m_nShowOrigin = object->GetShowOrigin() ? 1 : 0;
            m_nShowGeometry = object->GetShowGeometry() ? 1 : 0;
            m_strGeometryFile = object->GetGeometryFile();
        }
    });

    // Numbers without a control are passed over, so a range may contain gaps.
    auto enable = [this](int nFirst, int nLast, bool bOn) {
        for (int id = nFirst; id <= nLast; ++id) {
            if (QWidget* control = findChild<QWidget*>(QStringLiteral("ctl%1").arg(id)))
                control->setEnabled(bOn);
        }
    };
    enable(IDC_OBJECT_LIST, IDC_OBJECT_LIST, bFound);
    enable(1083, 1085, bFound);
    enable(1089, 1091, bFound);
    enable(1110, 1113, bFound);
    enable(1103, 1106, bFound);
    enable(IDC_UPDATE, IDC_UPDATE, bFound);
    // Position, orientation and deletion need a passive object. The offsets, the colour and the
    // switches above need just an object of any type.
    enable(1080, 1082, bPassive);
    enable(1086, 1088, bPassive);
    enable(IDC_DELETE, IDC_DELETE, bPassive);
    // Stays on without a selected object, since this is how an empty scene gets its first one.
    m_ui->ctl1108->setEnabled(true);

    if (bFound)
        UpdateData(false);
    RedrawViews();
}

// Writes pose, offsets and colour together in one EditModel call. The two switches and the
// geometry file are left out, as they have handlers of their own.
void CDlgObjectSettings::Apply()
{
    const bool bRead = UpdateData(true);
    EditModel([&] {
        if (COpenGLObject* object = FindObject(m_strObject)) {
            object->SetPosition(ToVector(m_position));
            object->SetPositionOffset(ToVector(m_positionOffset));
            object->SetOrientation(ToVector(m_orientation));
            object->SetOrientationOffset(ToVector(m_orientationOffset));
            object->SetColor(m_color);
        }
    });
    Refresh(bRead);
    RedrawViews();
}

// Writes just the clicked switch. The following Refresh loads the whole object again, so a pose or
// colour typed but not yet applied returns to the object's values.
void CDlgObjectSettings::ToggleSwitch(int nId)
{
    COpenGLObject* object = FindObject(m_strObject);
    const bool bRead = UpdateData(true);
    if (object) {
        // The list cannot change between the lookup and here: only this
        // thread adds and deletes objects.
        EditModel([&] {
            if (nId == IDC_SHOW_ORIGIN)
                object->SetShowOrigin(m_nShowOrigin > 0);
            else
                object->SetShowGeometry(m_nShowGeometry > 0);
        });
    }
    Refresh(bRead);
    RedrawViews();
}

void CDlgObjectSettings::UpdateGeometry()
{
    const bool bRead = UpdateData(true);
    // Loading may show a message; the motion core's lock is not held meanwhile, and
    // the geometry is only ever drawn on this thread.
    if (COpenGLObject* object = FindObject(m_strObject))
        object->SetGeometryFile(m_strGeometryFile);
    Refresh(bRead);
    RedrawViews();
}

// Needs a list already sorted by the same case-insensitive comparison as in Init. Equal names are
// passed over, so a new one lands behind them: "base" put into "Arm", "Base", "Rad" passes two
// entries and gets index 2.
int CDlgObjectSettings::InsertSorted(const QString& name)
{
    QComboBox* list = m_ui->ctl1068;
    int index = 0;
    while (index < list->count() && QString::compare(list->itemText(index), name, Qt::CaseInsensitive) <= 0)
        ++index;
    const QSignalBlocker blocker(list);
    list->insertItem(index, name);
    return index;
}

void CDlgObjectSettings::Add()
{
    // Stays true on cancel, when nothing has been read yet and Refresh has to do it.
    bool bRead = true;
    // Kept above this dialog by the window manager, as a child would be.
    m_dlgAdd.winId();
    if (QWindow* addWindow = m_dlgAdd.windowHandle())
        addWindow->setTransientParent(window()->windowHandle());
    if (m_dlgAdd.exec() == QDialog::Accepted) {
        const std::string name = m_dlgAdd.m_strName;
        // OK with an empty name creates nothing, because objects are found by their names.
        if (!name.empty()) {
            EditModel([&] {
                // The scene owns it from now on and saves it at exit.
                auto* object = new COpenGLObject(name, kPassive);
                object->SetPosition({0.0f, 0.0f, 0.0f});
                object->SetPositionOffset({0.0f, 0.0f, 0.0f});
                object->SetOrientation({0.0f, 0.0f, 0.0f});
                object->SetOrientationOffset({0.0f, 0.0f, 0.0f});
                object->SetColor(0.5f, 0.5f, 0.5f, 1.0f);
                object->SetShowGeometry(false);
                object->SetShowOrigin(true);
            });
            const int index = InsertSorted(QString::fromStdString(name));
            // Selects the new entry without running the selection handler; the reading below then
            // takes its name into m_strObject, and Refresh shows the new object.
            const QSignalBlocker blocker(m_ui->ctl1068);
            m_ui->ctl1068->setCurrentIndex(index);
        }
        bRead = UpdateData(true);
    }
    Refresh(bRead);
    RedrawViews();
}

QString CDlgObjectSettings::DeleteCaption(const std::string& name)
{
    return QString::fromUtf8("Objekt \"") + QString::fromStdString(name) + QString::fromUtf8("\" entfernen?");
}

QString CDlgObjectSettings::DeleteText(const std::string& name)
{
    return QString::fromUtf8("Wollen Sie das Objekt \"") + QString::fromStdString(name) +
           QString::fromUtf8("\" wirklich entfernen?\n\n"
                             "Dieser Vorgang kann nicht rückgängig gemacht werden.\n"
                             "Alle gespeicherten Einstellungen gehen komplett verloren.\n"
                             "Zur Sicherheit können Sie jedoch zuvor eine Kopie der Kelmarind.ini machen.");
}

void CDlgObjectSettings::Delete()
{
    const bool bRead = UpdateData(true);
    // A copy, because exec() runs an event loop of its own. The question, the configuration
    // section and the list entry thus all refer to the same name.
    const std::string name = m_strObject;
    QMessageBox box(QMessageBox::Information, DeleteCaption(name), DeleteText(name),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("deleteQuestion"));
    // No, Cancel and closing the box all leave the object, its section and the list as they are.
    if (box.exec() == QMessageBox::Yes) {
        EditModel([&] {
            if (COpenGLObject* object = FindObject(name)) {
                if (theIniFile)
                    theIniFile->DeleteSection(name);
                delete object;
            }
        });
        QComboBox* list = m_ui->ctl1068;
        const QSignalBlocker blocker(list);
        // Case matters here although the sorting ignores it: "Arm" and "arm" can stand side by
        // side, and the wrong one must not go.
        const int index = list->findText(QString::fromStdString(name), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            list->removeItem(index);
        // Moves to the first remaining entry, or to none. Signals are blocked, so the name is read
        // and shown by the calls at the end.
        list->setCurrentIndex(list->count() > 0 ? 0 : -1);
    }
    UpdateData(false);
    UpdateData(true);
    Refresh(bRead);
    RedrawViews();
}

// The base version is not called, since it would close the dialog.
void CDlgObjectSettings::accept()
{
    Apply();
}

void CDlgObjectSettings::done(int result)
{
    // Cancel reads the fields as they stand, though nothing is applied.
    UpdateData(true);
    CModelessDialog::done(result);
    RedrawViews();
}

// Does nothing while theOpenGLFunctions is null, so the handlers need no check of their own.
void CDlgObjectSettings::RedrawViews()
{
    if (theOpenGLFunctions)
        theOpenGLFunctions->RedrawViews();
}
