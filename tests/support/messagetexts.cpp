#include "support/messagetexts.h"

std::string MissingGeometryText(const std::string& file)
{
    return "COpenGLFunctions::IncludeSTLGeometry()\n\nProblem mit Datei: \"" + file +
           "\"\nim Verzeichnis: \"Geometrie\".\n\nFür dieses Objekt werden keine Geometriedaten verwendet.";
}

std::string IniReadErrorText(const std::string& call, const std::string& path)
{
    return "CIniFile::ReadFile()\n\nFehler bei " + call + " von " + path +
           ".\nDatei ist nicht vorhanden oder fehlerhaft.\nEs werden keine Daten eingelesen.";
}
