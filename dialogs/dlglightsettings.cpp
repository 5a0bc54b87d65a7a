#include "dialogs/dlglightsettings.h"

#include <algorithm>
#include <cmath>

#include <GL/gl.h>

#include <QHideEvent>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSlider>

#include "config/inifile.h"
#include "config/numbertext.h"
#include "dialogs/dataexchange.h"
#include "scene/openglfunctions.h"
#include "scene/opengllight.h"
#include "scene/openglscene.h"
#include "ui_dlglightsettings.h"

namespace {

struct parameterInfo {
    const char* name;
    int parameter;
    const char* key;
    const char* labels[3];
    const char* unit;
    float minimum;
    float maximum;
    float factor;
};

const parameterInfo kParameters[] = {
    {"GL_AMBIENT", GL_AMBIENT, "ambient", {"R=", "G=", "B="}, "%", 0.0f, 1.0f, 100.0f},
    {"GL_DIFFUSE", GL_DIFFUSE, "diffuse", {"R=", "G=", "B="}, "%", 0.0f, 1.0f, 100.0f},
    {"GL_SPECULAR", GL_SPECULAR, "specular", {"R=", "G=", "B="}, "%", 0.0f, 1.0f, 100.0f},
    {"GL_POSITION", GL_POSITION, "position", {"PosX:", "PosY:", "PosZ:"}, "mm", -100.0f, 100.0f, 1.0f},
};
const parameterInfo kNoParameter = {"", 0, nullptr, {"A:", "B:", "C:"}, "", 0.0f, 1.0f, 1.0f};

const parameterInfo& FindParameter(int parameter)
{
    for (const parameterInfo& info : kParameters) {
        if (info.parameter == parameter)
            return info;
    }
    return kNoParameter;
}

COpenGLScene* Scene()
{
    return theOpenGLFunctions ? theOpenGLFunctions->m_pScene.get() : nullptr;
}

bool MakeCurrent()
{
    return theOpenGLFunctions && theOpenGLFunctions->MakeCurrent();
}

void RedrawViews()
{
    if (theOpenGLFunctions)
        theOpenGLFunctions->RedrawViews();
}

}  // namespace

CDlgLightSettings::CDlgLightSettings(QWidget* parent)
    : CModelessDialog(IDD, QString::fromUtf8("Beleuchtung"), parent),
      m_pUi(std::make_unique<Ui::CDlgLightSettings>())
{
    m_pUi->setupUi(this);
    QSlider* sliders[3] = {m_pUi->ctl24, m_pUi->ctl25, m_pUi->ctl26};
    for (int i = 0; i < 3; ++i) {
        sliders[i]->setRange(0, kSliderSteps);
        connect(sliders[i], &QSlider::valueChanged, this, [this, i] { Slide(24 + i); });
    }
    connect(m_pUi->ctl1077, &QComboBox::currentIndexChanged, this, &CDlgLightSettings::OnSelectionChanged);
    connect(m_pUi->ctl1078, &QComboBox::currentIndexChanged, this, &CDlgLightSettings::OnSelectionChanged);
    connect(m_pUi->ctl1066, &QAbstractButton::clicked, this, &CDlgLightSettings::Activate);
    connect(m_pUi->ctl1067, &QAbstractButton::clicked, this, &CDlgLightSettings::Master);
    // OK closes exactly as Esc does.
    connect(m_pUi->ctl1, &QAbstractButton::clicked, this, &QDialog::reject);
}

CDlgLightSettings::~CDlgLightSettings() = default;

void CDlgLightSettings::showEvent(QShowEvent* e)
{
    CModelessDialog::showEvent(e);
    if (!e->spontaneous())
        Init();
}

void CDlgLightSettings::hideEvent(QHideEvent* e)
{
    CModelessDialog::hideEvent(e);
    if (!e->spontaneous())
        RedrawViews();
}

void CDlgLightSettings::UpdateData(bool bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    dx.ComboText(1077, m_strLightName);
    dx.ComboText(1078, m_strParameterName);
    dx.Check(1076, m_nLinked);
    dx.Slider(24, m_sliderPositions[0]);
    dx.Slider(25, m_sliderPositions[1]);
    dx.Slider(26, m_sliderPositions[2]);
}

void CDlgLightSettings::Init()
{
    {
        const QSignalBlocker blockLights(m_pUi->ctl1077);
        const QSignalBlocker blockParameters(m_pUi->ctl1078);
        m_pUi->ctl1077->clear();
        if (theLights.empty()) {
            m_pUi->ctl1077->addItem(QStringLiteral("NO LIGHTS"));
        } else {
            for (const COpenGLLight* light : theLights)
                m_pUi->ctl1077->addItem(QString::fromStdString(light->GetName()));
        }
        m_pUi->ctl1077->setCurrentIndex(0);
        m_pUi->ctl1078->setCurrentIndex(0);
    }
    UpdateData(true);
    Refresh();
}

void CDlgLightSettings::OnSelectionChanged()
{
    if (m_bUpdating)
        return;
    UpdateData(true);
    Refresh();
}

bool CDlgLightSettings::Lighting() const
{
    const COpenGLScene* scene = Scene();
    return scene && scene->m_bLighting;
}

std::string CDlgLightSettings::ValueLabel(const char* label, float value, float factor, const char* unit)
{
    return std::string(label) + " " + FormatFloat(value * factor, 5) + " " + unit;
}

void CDlgLightSettings::Refresh()
{
    m_bUpdating = true;
    m_pUi->ctl1062->setTitle(QStringLiteral("Settings"));

    m_nLightNumber = 0;
    if (m_strLightName.size() == 9 && m_strLightName.rfind("GL_LIGHT", 0) == 0 && m_strLightName[8] >= '0'
        && m_strLightName[8] <= '7')
        m_nLightNumber = COpenGLLight::kFirstLight + (m_strLightName[8] - '0');
    m_nParameter = 0;
    for (const parameterInfo& info : kParameters) {
        if (m_strParameterName == info.name)
            m_nParameter = info.parameter;
    }
    m_pLight = m_nLightNumber ? FindLight(m_nLightNumber) : nullptr;

    const bool bLighting = Lighting();
    const bool bEnabled = m_pLight && m_pLight->IsActive() && bLighting;
    m_pUi->ctl1066->setText(QString::fromUtf8(bEnabled ? "Ausschalten" : "Einschalten"));
    for (QWidget* control : std::initializer_list<QWidget*>{m_pUi->ctl24, m_pUi->ctl25, m_pUi->ctl26, m_pUi->ctl1062,
                                                             m_pUi->ctl1076, m_pUi->ctl1063, m_pUi->ctl1064,
                                                             m_pUi->ctl1065, m_pUi->ctl1078})
        control->setEnabled(bEnabled);
    m_pUi->ctl1077->setEnabled(bLighting);
    m_pUi->ctl1066->setEnabled(bLighting);
    m_pUi->ctl1067->setEnabled(true);

    m_values = {0.0f, 0.0f, 0.0f, 0.0f};
    if (m_pLight && m_nParameter == GL_POSITION && m_pLight->IsFixed()) {
        Vector3 position;
        if (theIniFile)
            theIniFile->GetVector(m_strLightName, "position", position);
        m_values = {position.x, position.y, position.z, 1.0f};
    } else if (m_pLight && m_nParameter != 0 && MakeCurrent()) {
        glGetLightfv(static_cast<GLenum>(m_nLightNumber), static_cast<GLenum>(m_nParameter), m_values.data());
    }

    const parameterInfo& info = FindParameter(m_nParameter);
    m_fMinimum = info.minimum;
    m_fMaximum = info.maximum;
    m_fSliderBase = m_fMinimum;
    m_fSliderStep = (m_fMaximum - m_fMinimum) / kSliderSteps;
    m_pUi->ctl1063->setText(QString::fromStdString(ValueLabel(info.labels[0], m_values[0], info.factor, info.unit)));
    m_pUi->ctl1064->setText(QString::fromStdString(ValueLabel(info.labels[1], m_values[1], info.factor, info.unit)));
    m_pUi->ctl1065->setText(QString::fromStdString(ValueLabel(info.labels[2], m_values[2], info.factor, info.unit)));

    for (int i = 0; i < 3; ++i)
        m_sliderPositions[i] = SliderPosition(m_values[i]);
    UpdateData(false);
    UpdateData(true);
    UpdateData(false);
    m_bUpdating = false;
}

int CDlgLightSettings::SliderPosition(float value) const
{
    const float position = (value - m_fMinimum) / m_fSliderStep;
    // The nearest position, not the one below: a value set from position p
    // comes back from the light a hair below p now and then (0.605 / 0.005
    // is 120.99999), and cutting it off would put the slider back a step
    // after every step, so a key could not move it on. Beyond its ends the
    // slider shows the end.
    if (!(position > 0.0f))
        return 0;
    if (position >= static_cast<float>(kSliderSteps))
        return kSliderSteps;
    return static_cast<int>(std::lround(position));
}

void CDlgLightSettings::Slide(int nSlider)
{
    if (m_bUpdating)
        return;
    UpdateData(true);
    const int index = nSlider - 24;
    if (index < 0 || index > 2)
        return;
    const float value = static_cast<float>(m_sliderPositions[index]) * m_fSliderStep + m_fSliderBase;
    if (m_nLinked) {
        const float shift = value - m_values[index];
        for (int i = 0; i < 3; ++i) {
            if (i != index)
                m_values[i] += shift;
        }
    }
    m_values[index] = value;
    for (float& v : m_values)
        v = std::clamp(v, m_fMinimum, m_fMaximum);

    if (m_pLight) {
        m_pLight->SetParameter(m_values[0], m_values[1], m_values[2], m_values[3], m_nParameter);
        RedrawViews();
        const char* key = FindParameter(m_nParameter).key;
        if (key && theIniFile)
            theIniFile->SetVector(Vector3{m_values[0], m_values[1], m_values[2]}, m_pLight->GetName(), key, true);
    }
    Refresh();
}

void CDlgLightSettings::Activate()
{
    if (m_pLight && MakeCurrent()) {
        const bool bActive = !m_pLight->IsActive();
        m_pLight->SetActive(bActive);
        if (theIniFile)
            theIniFile->SetInt(m_pLight->GetName(), "active", bActive ? 1 : 0, true);
    }
    RedrawViews();
    Refresh();
}

void CDlgLightSettings::Master()
{
    if (COpenGLScene* scene = Scene()) {
        scene->m_bLighting = !scene->m_bLighting;
        if (theIniFile)
            theIniFile->SetInt("SCENE", "lighting", scene->m_bLighting ? 1 : 0, true);
    }
    Refresh();
    RedrawViews();
}
