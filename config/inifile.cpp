#include "config/inifile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "config/failurecause.h"
#include "config/messagebox.h"
#include "config/numbertext.h"
#include "config/replacefile.h"

CIniFile* theIniFile = nullptr;

namespace {

std::atomic<bool> theReadOnly{false};

// "-1000 bis 1000": the range a bounded value must lie in.
std::string Range(float fLimit)
{
    return FormatFloat(-fLimit, 6) + " bis " + FormatFloat(fLimit, 6);
}

bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

void TrimRight(std::string& s)
{
    size_t end = s.size();
    while (end > 0 && IsSpace(s[end - 1]))
        --end;
    s.erase(end);
}

void TrimLeft(std::string& s)
{
    size_t begin = 0;
    while (begin < s.size() && IsSpace(s[begin]))
        ++begin;
    s.erase(0, begin);
}

// Lines between two questions whether a read is to give up: a poll costs
// next to nothing against reading so many.
constexpr long kLinesPerGiveUpCheck = 4096;

// A section of up to so many keys is searched in order: quicker than a hash
// for a handful of short names, and a script has a hundred thousand such
// sections. A longer one gets an index of its own.
constexpr std::size_t kKeysSearchedInOrder = 16;

// After an erase at index, the entries behind it are one place further up.
void CloseGap(std::unordered_map<std::string, std::size_t>& index, std::size_t erased)
{
    for (auto& entry : index) {
        if (entry.second > erased)
            --entry.second;
    }
}

std::string ReadFailureMessage(const std::string& operation, const std::string& fileName)
{
    return "CIniFile::ReadFile()\n\nFehler bei ." + operation + "() von " + fileName + ".\n"
           "Datei ist nicht vorhanden oder fehlerhaft.\n"
           "Es werden keine Daten eingelesen.";
}

// The old file is still whole (the new one went to a temporary file), but
// what the store holds now is not on disk: the user has to know.
void ReportWriteFailure(const std::string& fileName, int error, const std::string& target)
{
    std::string text = "CIniFile::WriteFile()\n\nFehler beim Schreiben von " + fileName + ".\n"
                       "Die bisherige Datei bleibt unverändert.";
    // The message names the configured file, while the cause names the resolved target the write
    // went to.
    const std::string cause = FileFailureCause(error, target);
    if (!cause.empty())
        text += "\n" + cause;
    ShowMessage(text, MessageIcon::Error, MessageButtons::Ok);
}

// The file a name stands for: a symbolic link is followed, so a user who keeps
// the configuration elsewhere and links to it keeps the link.
std::string ResolveTarget(const std::string& path)
{
    char resolved[PATH_MAX];
    struct stat st;
    // lstat looks at the link itself where stat would follow it. A link whose target is gone fails
    // in realpath, and the path is then used as it stands.
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && realpath(path.c_str(), resolved))
        return resolved;
    return path;
}

// The first "<target>.orig", "<target>.orig.2", ... that does not exist: an
// earlier copy may be the only one left of an older configuration.
std::string FreeKeepName(const std::string& target)
{
    std::error_code ec;
    std::string name = target + ".orig";
    for (int n = 2; std::filesystem::symlink_status(name, ec).type() != std::filesystem::file_type::not_found; ++n)
        name = target + ".orig." + std::to_string(n);
    return name;
}

}  // namespace

void CIniFile::SetReadOnly(bool bReadOnly)
{
    theReadOnly = bReadOnly;
}

bool CIniFile::ReadOnly()
{
    return theReadOnly;
}

CIniFile::CIniFile()
{
    theIniFile = this;
}

CIniFile::~CIniFile()
{
    WriteFile();
    // A store created later has taken over the pointer, and destroying this one must not clear it.
    if (theIniFile == this)
        theIniFile = nullptr;
}

void CIniFile::SetFileName(const std::string& path)
{
    m_strFileName = path;
    m_strKeepOriginalAs.clear();
}

std::string CIniFile::GetFileName() const
{
    return m_strFileName;
}

bool CIniFile::ReadFile(const std::function<bool()>& giveUp)
{
    struct stat st;
    if (m_strFileName.empty() || stat(m_strFileName.c_str(), &st) != 0) {
        ShowMessage(ReadFailureMessage("GetStatus", m_strFileName), MessageIcon::Error, MessageButtons::Ok);
        return false;
    }
    std::ifstream in(m_strFileName, std::ios::binary);
    if (!in || S_ISDIR(st.st_mode)) {
        ShowMessage(ReadFailureMessage("open", m_strFileName), MessageIcon::Error, MessageButtons::Ok);
        return false;
    }
    RemoveStaleTemporaryFiles(ResolveTarget(m_strFileName));

    std::string section;
    std::size_t s = kNone;  // where section stands; none before its first entry
    std::string line;
    textQuality quality;
    long nLinesRead = 0;
    // Lines of any length are read whole: stopping at an over-long line would
    // lose the rest of the configuration at the next write.
    while (std::getline(in, line)) {
        if (giveUp && ++nLinesRead % kLinesPerGiveUpCheck == 0 && giveUp())
            return false;
        quality.bBinary = quality.bBinary || line.find('\0') != std::string::npos;
        // CR LF and LF are both line ends.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();

        std::string comment;
        if (!line.empty()) {
            size_t semicolon = line.find(';');
            if (semicolon != std::string::npos) {
                comment = line.substr(semicolon + 1);
                line.erase(semicolon);
            }
        }
        TrimRight(line);
        if (line.empty())
            continue;

        if (line.front() == '[' && line.back() == ']') {
            size_t begin = line.find_first_not_of('[');
            std::string name = begin == std::string::npos ? std::string() : line.substr(begin);
            size_t end = name.find_last_not_of(']');
            name.erase(end == std::string::npos ? 0 : end + 1);
            section = name;
            s = kNone;
            ++quality.nLines;
            continue;
        }

        ++quality.nLines;
        if (section.empty() || line.find('=') == std::string::npos)
            ++quality.nStray;
        std::string keyName;
        std::string value;
        size_t equals = line.find('=');
        if (equals == std::string::npos) {
            value = line.substr(1);
        } else {
            keyName = line.substr(0, equals);
            TrimRight(keyName);
            value = line.substr(equals + 1);
        }
        TrimLeft(value);
        // As it stands in the file, also where a value was refused before.
        // The section is looked up once for all its lines, and made with
        // its first entry.
        if (s == kNone)
            s = SectionPlace(section, true);
        const std::size_t k = KeyPlace(s, keyName, true);
        m_keys[s].value[k] = std::move(value);
        m_keys[s].comment[k] = std::move(comment);
    }
    if (quality.bBinary || quality.nStray * 2 > quality.nLines) {
        m_strKeepOriginalAs = FreeKeepName(ResolveTarget(m_strFileName));
        ReportUnreadable(quality);
    }
    return true;
}

void CIniFile::ReportUnreadable(const textQuality& quality) const
{
    std::string text = "CIniFile::ReadFile()\n\n" + m_strFileName + " ist keine lesbare Konfigurationsdatei: ";
    if (quality.bBinary)
        text += "sie enthält Binärdaten, und ";
    text += std::to_string(quality.nStray) + " von " + std::to_string(quality.nLines)
            + " Zeilen gehören zu keinem Abschnitt oder haben kein \"=\".\n"
              "Es wird nur verwendet, was sich lesen lässt; alles andere hat seinen Vorgabewert.\n"
              "Vor dem ersten Speichern wird die Datei unverändert als " + m_strKeepOriginalAs + " aufbewahrt.";
    ShowMessage(text, MessageIcon::Warning, MessageButtons::Ok);
}

int CIniFile::KeepOriginal()
{
    const std::string target = ResolveTarget(m_strFileName);
    std::ifstream in(target, std::ios::binary);
    if (!in)
        return 0;  // gone meanwhile: nothing is lost by writing
    const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return EIO;
    // Taken meanwhile (another copy, another program): the next free name.
    std::error_code ec;
    if (std::filesystem::symlink_status(m_strKeepOriginalAs, ec).type() != std::filesystem::file_type::not_found)
        m_strKeepOriginalAs = FreeKeepName(target);
    if (const int error = ReplaceFileContents(m_strKeepOriginalAs, original); error != 0)
        return error;
    m_strKeepOriginalAs.clear();
    return 0;
}

void CIniFile::WriteFile()
{
    if (m_strFileName.empty() || theReadOnly)
        return;
    if (!m_strKeepOriginalAs.empty()) {
        const std::string keep = m_strKeepOriginalAs;
        if (const int error = KeepOriginal(); error != 0) {
            ReportWriteFailure(m_strFileName, error, keep);
            return;
        }
    }

    std::string text;
    for (size_t s = 0; s < m_sections.size(); ++s) {
        const key& entries = m_keys[s];
        if (entries.name.empty())
            continue;
        text += "[" + m_sections[s] + "]\r\n";
        for (size_t j = 0; j < entries.name.size(); ++j) {
            text += entries.name[j] + "=" + entries.value[j];
            if (!entries.comment[j].empty())
                text += "\t;" + entries.comment[j];
            text += "\r\n";
        }
        text += "\r\n";
    }

    // Write a temporary file beside the target and rename it over the target,
    // so a crash or a full disk leaves the old file whole.
    const std::string target = ResolveTarget(m_strFileName);
    if (const int error = ReplaceFileContents(target, text); error != 0)
        ReportWriteFailure(m_strFileName, error, target);
}

void CIniFile::Clear()
{
    m_sections.clear();
    m_keys.clear();
    m_sectionIndex.clear();
    m_keyIndex.clear();
}

std::size_t CIniFile::FindSection(const std::string& section) const
{
    const auto found = m_sectionIndex.find(section);
    return found == m_sectionIndex.end() ? kNone : found->second;
}

std::size_t CIniFile::FindKey(std::size_t s, const std::string& keyName) const
{
    const auto& index = m_keyIndex[s];
    if (index.empty()) {
        const std::vector<std::string>& names = m_keys[s].name;
        const auto found = std::find(names.begin(), names.end(), keyName);
        return found == names.end() ? kNone : static_cast<std::size_t>(found - names.begin());
    }
    const auto found = index.find(keyName);
    return found == index.end() ? kNone : found->second;
}

std::size_t CIniFile::SectionPlace(const std::string& section, bool create)
{
    std::size_t s = FindSection(section);
    if (s != kNone || !create)
        return s;
    s = m_sections.size();
    m_sections.push_back(section);
    m_keys.emplace_back();
    m_keyIndex.emplace_back();
    m_sectionIndex.emplace(section, s);
    return s;
}

std::size_t CIniFile::KeyPlace(std::size_t s, const std::string& keyName, bool create)
{
    std::size_t k = FindKey(s, keyName);
    if (k != kNone || !create)
        return k;
    key& entries = m_keys[s];
    k = entries.name.size();
    entries.name.push_back(keyName);
    entries.value.emplace_back();
    entries.comment.emplace_back();
    auto& index = m_keyIndex[s];
    if (!index.empty()) {
        index.emplace(keyName, k);
    } else if (entries.name.size() > kKeysSearchedInOrder) {
        for (std::size_t j = 0; j < entries.name.size(); ++j)
            index.emplace(entries.name[j], j);
    }
    return k;
}

bool CIniFile::Locate(const std::string& section, const std::string& keyName, bool create, std::size_t& s,
                      std::size_t& k)
{
    s = SectionPlace(section, create);
    if (s == kNone)
        return false;
    k = KeyPlace(s, keyName, create);
    return k != kNone;
}

std::string CIniFile::GetString(const std::string& section, const std::string& keyName) const
{
    const std::size_t s = FindSection(section);
    if (s == kNone)
        return std::string();
    const std::size_t k = FindKey(s, keyName);
    if (k == kNone)
        return std::string();
    return m_keys[s].value[k];
}

int CIniFile::GetInt(const std::string& section, const std::string& keyName) const
{
    // A missing entry gives an empty text, which ParseInt turns into 0. Reading stops at the first
    // character that is not a digit, so "12 mm" gives 12.
    return ParseInt(GetString(section, keyName));
}

float CIniFile::GetFloat(const std::string& section, const std::string& keyName) const
{
    const float value = static_cast<float>(ParseDouble(GetString(section, keyName)));
    if (std::isfinite(value))
        return value;
    ReportNotFinite(section, keyName, FormatFloat(0.0, 6));
    return 0.0f;
}

float CIniFile::GetFloatWithin(const std::string& section, const std::string& keyName, float fLimit) const
{
    const float value = GetFloat(section, keyName);
    if (std::fabs(value) <= fLimit)
        return value;
    Refuse(section, keyName, FormatFloat(0.0, 6), "liegt außerhalb von " + Range(fLimit));
    return 0.0f;
}

void CIniFile::GetVectorWithin(const std::string& section, const std::string& keyName, float fLimit,
                               Vector3& out) const
{
    GetVector(section, keyName, out);
    if (std::fabs(out.x) <= fLimit && std::fabs(out.y) <= fLimit && std::fabs(out.z) <= fLimit)
        return;
    out = Vector3{};
    Refuse(section, keyName, FormatVector(out), "hat eine Zahl außerhalb von " + Range(fLimit));
}

std::string CIniFile::RefusalKey(const std::string& section, const std::string& keyName) const
{
    return m_strFileName + "\n" + section + "\n" + keyName;
}

void CIniFile::ReportNotFinite(const std::string& section, const std::string& keyName,
                               const std::string& substitute) const
{
    Refuse(section, keyName, substitute, "ist keine endliche Zahl");
}

void CIniFile::Refuse(const std::string& section, const std::string& keyName, const std::string& substitute,
                      const std::string& reason) const
{
    if (!m_refused.emplace(RefusalKey(section, keyName), substitute).second)
        return;
    // A script can hold such a value in every one of its parts: the first
    // few are told, each in a box the user must close, the rest not.
    const long nReported = m_notFinitePerFile[m_strFileName]++;
    if (nReported >= kMaxNotFiniteReports)
        return;
    const std::string file = m_strFileName.substr(m_strFileName.find_last_of('/') + 1);
    std::string text = file + ", Abschnitt \"" + section + "\", Schlüssel \"" + keyName + "\": \""
                       + GetString(section, keyName) + "\" " + reason + ".\n\n"
                       + "Der Wert wird nicht verwendet; es gilt der Wert für einen fehlenden Eintrag.";
    if (nReported + 1 == kMaxNotFiniteReports)
        text += "\nWeitere solche Werte in " + file + " gelten ebenso als fehlend und werden nicht mehr gemeldet.";
    ShowMessage(text, MessageIcon::Warning, MessageButtons::Ok);
}

void CIniFile::GetVector(const std::string& section, const std::string& keyName, Vector3& out) const
{
    out = Vector3{};
    std::string text = GetString(section, keyName);
    if (text.size() < 2)
        return;

    TrimLeft(text);
    text.erase(0, text.find_first_not_of('('));
    TrimLeft(text);

    // Fewer than three numbers read as missing, without a word; but a number
    // among them that is not finite ("position=nan") is reported like one in
    // a whole vector.
    auto missing = [&](double read) {
        if (!std::isfinite(static_cast<float>(read)) || !std::isfinite(static_cast<float>(ParseDouble(text))))
            ReportNotFinite(section, keyName, FormatVector(Vector3{}));
    };

    size_t comma = text.find(',');
    if (comma == std::string::npos) {
        missing(0.0);
        return;
    }
    double x = ParseDouble(text.substr(0, comma));
    text.erase(0, comma + 1);

    comma = text.find(',');
    if (comma == std::string::npos) {
        missing(x);
        return;
    }
    double y = ParseDouble(text.substr(0, comma));
    text.erase(0, comma + 1);

    TrimRight(text);
    size_t end = text.find_last_not_of(')');
    text.erase(end == std::string::npos ? 0 : end + 1);
    TrimRight(text);
    double z = ParseDouble(text);

    const Vector3 value{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    if (!std::isfinite(value.x) || !std::isfinite(value.y) || !std::isfinite(value.z)) {
        ReportNotFinite(section, keyName, FormatVector(Vector3{}));
        return;
    }
    out = value;
}

bool CIniFile::SetString(const std::string& section, const std::string& keyName, const std::string& value,
                         bool create)
{
    // A value refused at reading keeps the user's text while the program
    // gives back only the default it used in its place: the text is not
    // lost, and the next start reports it again.
    if (m_refused.empty())
        return StoreText(section, keyName, value, create);
    if (const auto refused = m_refused.find(RefusalKey(section, keyName)); refused != m_refused.end()) {
        if (refused->second == value && KeyExists(section, keyName))
            return true;
        m_refused.erase(refused);
    }
    return StoreText(section, keyName, value, create);
}

bool CIniFile::StoreText(const std::string& section, const std::string& keyName, const std::string& value,
                         bool create)
{
    std::size_t s = 0;
    std::size_t k = 0;
    if (!Locate(section, keyName, create, s, k))
        return false;
    m_keys[s].value[k] = value;
    return true;
}

bool CIniFile::SetInt(const std::string& section, const std::string& keyName, int value, bool create)
{
    return SetString(section, keyName, FormatInt(value), create);
}

bool CIniFile::SetFloat(const std::string& section, const std::string& keyName, float value, bool create)
{
    // Six significant digits are kept: 1234.567 is stored as 1234.57.
    return SetString(section, keyName, FormatFloat(value, 6), create);
}

bool CIniFile::SetVector(const Vector3& value, const std::string& section, const std::string& keyName, bool create)
{
    // Stored without parentheses and with four significant digits a component: (1, 2.5, 12.3456)
    // becomes "1,2.5,12.35".
    return SetString(section, keyName, FormatVector(value), create);
}

bool CIniFile::SetComment(const std::string& section, const std::string& keyName, const std::string& comment)
{
    std::size_t s = 0;
    std::size_t k = 0;
    if (!Locate(section, keyName, false, s, k))
        return false;
    m_keys[s].comment[k] = comment;
    return true;
}

bool CIniFile::DeleteKey(const std::string& section, const std::string& keyName)
{
    std::size_t s = 0;
    std::size_t k = 0;
    if (!Locate(section, keyName, false, s, k))
        return false;
    // The index first: keyName may be the very name erased below.
    m_keyIndex[s].erase(keyName);
    CloseGap(m_keyIndex[s], k);
    key& entries = m_keys[s];
    entries.name.erase(entries.name.begin() + static_cast<std::ptrdiff_t>(k));
    entries.value.erase(entries.value.begin() + static_cast<std::ptrdiff_t>(k));
    entries.comment.erase(entries.comment.begin() + static_cast<std::ptrdiff_t>(k));
    return true;
}

bool CIniFile::DeleteSection(const std::string& section)
{
    const std::size_t s = FindSection(section);
    if (s == kNone)
        return false;
    // The index first: section may be the very name erased below.
    m_sectionIndex.erase(section);
    CloseGap(m_sectionIndex, s);
    m_sections.erase(m_sections.begin() + static_cast<std::ptrdiff_t>(s));
    m_keys.erase(m_keys.begin() + static_cast<std::ptrdiff_t>(s));
    m_keyIndex.erase(m_keyIndex.begin() + static_cast<std::ptrdiff_t>(s));
    return true;
}

bool CIniFile::SectionExists(const std::string& section) const
{
    return FindSection(section) != kNone;
}

bool CIniFile::KeyExists(const std::string& section, const std::string& keyName) const
{
    const std::size_t s = FindSection(section);
    return s != kNone && FindKey(s, keyName) != kNone;
}
