#include "resources/strings.h"

#include <cstring>

namespace {

struct entry {
    int nId;
    const char* text;
};

const entry kStrings[] = {
    {IDR_MAINFRAME, "Kelmarind"},
    {AFX_IDS_IDLEMESSAGE, "Bereit"},

    {57665, "Anwendung beenden\nBeenden"},
    {59392, "Blendet die Symbolleiste ein oder aus.\nSymbolleiste ein-/ausschalten"},
    {59393, "Blendet die Statusleiste ein oder aus.\nStatusleiste ein-/ausschalten"},
    {32905, "Blendet die Leiste für die Plattformbewegungen ein bzw. aus.\n Bewegungsleiste ein-/ausschalten"},
    {32936, "Schaltet den Bildmodus um"},
    {32943, "Schaltet in den 3D-Modus um"},
    {32970, "Hält jede Bewegung sofort an (Pause oder Leertaste); noch einmal: Not-Halt aufheben\nNot-Halt"},
    {32971, "Hebt den Not-Halt nach einer Rückfrage auf; die Maschine bleibt stehen\nNot-Halt aufheben"},
    {32960, "Zeigt den Raum, den die Plattform erreichen kann, oder blendet ihn aus\nArbeitsraum ein-/ausblenden"},
    {32961, "Zeigt den Stellwert jedes Servos über die letzten 30 Sekunden oder blendet ihn aus\nServoverlauf ein-/ausblenden"},
    {32882, "Beleuchtungseinstellungen\nBeleuchtungseinstellungen"},
    {32872, "Öffnet Dialog für SzenenEinstellungen\nSzenenEinstellungen"},
    {32871, "Öffet Dialog für SzenenNavigation\nSzenenNavigation"},
    {32902, "Objekteinstellungen\nObjekteinstellungen"},
    {32903, "Servoeinstellungen\nServoeinstellungen"},
    {32904, "Plattformeinstellungen\nPlattformeinstellungen"},
    {32972, "Pose und Befehle über das Netzwerk: Ports, Adresse, Token und Zustand\nNetzwerk"},
    {32973, "Zeigt Lage und Stellwerte eines Skripts über der Zeit, ohne etwas zu bewegen\nAufnahme ansehen"},
    {32891, "Servotester\nServotester"},
    {32892, "Steuerungseinstellungen\nEinstellungen"},
    {32934, "Tastenbelegung konfigurieren"},
    {32933, "Joystick konfigurieren"},
    {32935, "Infomationsanzeige zur 3D-Maus"},
    {57664, "Zeigt Programminformationen, Versionsnummer und Copyright an.\nInfo"},

    {32770, "Serielle Verbindung\nSerielle Verbindung"},
    {32771, "3D-Ansicht verschieben\n3D-Ansicht (mit linker Maustaste) verschieben"},
    {32772, "3D-Ansicht nähern/entfernen\nDer 3D-Ansicht (mit linker Maustaste) nähern oder von ihr entfernen"},
    {32773, "3D-Ansicht drehen\n3D-Ansicht (mit linker Maustaste) drehen"},

    {32778, "Plattform nach links verschieben\nPlattform nach links verschieben"},
    {32779, "Plattform nach rechts verschieben\nPlattform nach rechts verschieben"},
    {32780, "Plattform heben\nPlattform heben"},
    {32781, "Plattform senken\nPlattform senken"},
    {32782, "Plattform nach vorn verschieben\nPlattform nach vorn verschieben"},
    {32783, "Plattform nach hinten verschieben\nPlattform nach hinten verschieben"},
    {32784, "Rotieren um Y (Lenkrad links)\nRotieren um Y (Lenkrad links)"},
    {32785, "Rotieren um Y (Lenkrad rechts)\nRotieren um Y (Lenkrad rechts)"},
    {32786, "Rotieren um X (nach hinten kippen)\nRotieren um X (nach hinten kippen)"},
    {32787, "Rotieren um X (nach vorn kippen)\nRotieren um X (nach vorn kippen)"},
    {32788, "Rotieren um Z (nach links kippen)\nRotieren um Z (nach links kippen)"},
    {32789, "Rotieren um Z (nach rechts kippen)\nRotieren um Z (nach rechts kippen)"},
    {32790, "Plattform zentrieren (Ausgangsstellung)\nPlattform zentrieren (Ausgangsstellung)"},
};

}  // namespace

const char* LoadStringResource(int nId)
{
    for (const entry& e : kStrings) {
        if (e.nId == nId)
            return e.text;
    }
    return nullptr;
}

std::string StringPrompt(int nId)
{
    const char* text = LoadStringResource(nId);
    if (!text)
        return {};
    const char* end = std::strchr(text, '\n');
    return end ? std::string(text, end) : std::string(text);
}

std::string StringTip(int nId)
{
    const char* text = LoadStringResource(nId);
    if (!text)
        return {};
    const char* end = std::strchr(text, '\n');
    return end ? std::string(end + 1) : std::string();
}
