#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "values/vector3.h"

// The one configuration store of the program: an in-memory table of sections,
// each holding named text entries, read from and written to an INI-style file.
// Every value is kept as text and converted on each typed get and set, always
// with '.' as the decimal point whatever the user's locale says.
//
// Names are compared byte for byte; sections and entries keep the order in
// which they were created and are written back in that order. A name is
// found through a hash index, so a lookup costs the same in a file of ten
// entries and in a script of a million.
//
// Threads: no lock. The store belongs to the user-interface thread.
class CIniFile {
public:
    struct key {
        std::vector<std::string> name;
        std::vector<std::string> value;
        std::vector<std::string> comment;
    };

    // Registers itself as theIniFile.
    CIniFile();
    // Writes the file (when a file name is set) and unregisters.
    virtual ~CIniFile();

    CIniFile(const CIniFile&) = delete;
    CIniFile& operator=(const CIniFile&) = delete;

    void SetFileName(const std::string& path);
    std::string GetFileName() const;

    // Merges the file into the store. False (after a message) when the file
    // is missing or cannot be opened. A file that is mostly not configuration
    // (a zero byte, or most lines without "=" or before any section) is still
    // read line by line, with one warning that says so and names the copy
    // the first write keeps of it ("<file>.orig", or "<file>.orig.2" and so
    // on when an earlier copy is there: a copy is never replaced).
    //
    // With giveUp the read stops between lines as soon as giveUp() says so:
    // false, without a message, and the store holds only the lines before.
    // For a file that can be long and is only read, such as a script, while
    // the program is to end. giveUp() is asked every few thousand lines.
    bool ReadFile(const std::function<bool()>& giveUp = {});
    // Replaces the file with the whole store, atomically: a crash or a full
    // disk leaves the old file whole, and a failure is reported to the user.
    // After a read that warned, the file as it is on disk is first copied
    // beside it; when the copy fails the file is left alone (reported).
    // Nothing is written while the process is read-only.
    void WriteFile();

    // Process-wide: while set, no store writes its file. For an instance
    // that works in a folder another instance holds.
    static void SetReadOnly(bool bReadOnly);
    static bool ReadOnly();
    void Clear();

    std::string GetString(const std::string& section, const std::string& keyName) const;
    int GetInt(const std::string& section, const std::string& keyName) const;
    // A value that is not finite (nan, inf, or beyond the range of a float)
    // counts as missing: 0 or (0, 0, 0). The first time a key is read so,
    // the user is told, naming the file, the section and the key; of one
    // file, the first kMaxNotFiniteReports such keys.
    static constexpr long kMaxNotFiniteReports = 3;
    float GetFloat(const std::string& section, const std::string& keyName) const;
    void GetVector(const std::string& section, const std::string& keyName, Vector3& out) const;
    // The same for a value that must lie within -fLimit to fLimit (in every
    // component): one beyond it counts as missing too, reported the same way.
    float GetFloatWithin(const std::string& section, const std::string& keyName, float fLimit) const;
    void GetVectorWithin(const std::string& section, const std::string& keyName, float fLimit, Vector3& out) const;
    // A value that counted as missing keeps its text in the store, and so in
    // the file, while the setters give back only what was used in its place
    // (0 or 0,0,0); any other value replaces it.
    bool SetString(const std::string& section, const std::string& keyName, const std::string& value, bool create);
    bool SetInt(const std::string& section, const std::string& keyName, int value, bool create);
    bool SetFloat(const std::string& section, const std::string& keyName, float value, bool create);
    bool SetVector(const Vector3& value, const std::string& section, const std::string& keyName, bool create);
    bool SetComment(const std::string& section, const std::string& keyName, const std::string& comment);

    bool DeleteKey(const std::string& section, const std::string& keyName);
    bool DeleteSection(const std::string& section);
    bool SectionExists(const std::string& section) const;
    bool KeyExists(const std::string& section, const std::string& keyName) const;

    // Read-only views for callers that walk the whole store (the recorder).
    const std::vector<std::string>& Sections() const { return m_sections; }
    const std::vector<key>& Keys() const { return m_keys; }

private:
    void ReportNotFinite(const std::string& section, const std::string& keyName, const std::string& substitute) const;
    // Notes that the key's value counted as missing, substitute standing
    // for it, and tells the user why the first time.
    void Refuse(const std::string& section, const std::string& keyName, const std::string& substitute,
                const std::string& reason) const;
    std::string RefusalKey(const std::string& section, const std::string& keyName) const;
    // SetString without regard to refused values: what a file holds.
    bool StoreText(const std::string& section, const std::string& keyName, const std::string& value, bool create);
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t FindSection(const std::string& section) const;
    std::size_t FindKey(std::size_t s, const std::string& keyName) const;
    // The section's and the key's places, created at the end when missing
    // and create is set; kNone or false when missing and not created.
    std::size_t SectionPlace(const std::string& section, bool create);
    std::size_t KeyPlace(std::size_t s, const std::string& keyName, bool create);
    bool Locate(const std::string& section, const std::string& keyName, bool create, std::size_t& s,
                std::size_t& k);
    // How much of a file read as configuration is configuration.
    struct textQuality {
        bool bBinary = false;  // a zero byte
        int nLines = 0;        // lines with something besides a comment
        int nStray = 0;        // of those: no "=", or before any section
    };
    void ReportUnreadable(const textQuality& quality) const;
    // Copies the file to m_strKeepOriginalAs before its first replacement;
    // 0 or the errno of what failed.
    int KeepOriginal();

    std::string m_strKeepOriginalAs;  // empty: the file needs no copy

    std::string m_strFileName;
    // "file/section/key" of every value refused (not finite or out of its
    // range) with the text used in its place, and how many of them each
    // file has: a script can have one in every part.
    mutable std::unordered_map<std::string, std::string> m_refused;
    mutable std::unordered_map<std::string, long> m_notFinitePerFile;
    std::vector<std::string> m_sections;
    std::vector<key> m_keys;
    // Where each name stands: a section's in m_sections, a key's in its
    // section's key.name (m_keyIndex in the order of m_sections). A key
    // index is either empty (the section's names are searched in order) or
    // holds every name of its section.
    std::unordered_map<std::string, std::size_t> m_sectionIndex;
    std::vector<std::unordered_map<std::string, std::size_t>> m_keyIndex;
};

// The process-wide store; null while none exists.
extern CIniFile* theIniFile;
