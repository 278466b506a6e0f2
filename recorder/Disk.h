#pragma once

// The simulated recorder's disk: a folder on the PC. Recorder paths are
// '\'-separated 8-bit (Latin-1) names from the root; they are turned into
// paths inside the folder and can never reach outside it.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace recorder {

constexpr size_t EntrySize = 114;
using RawEntry = std::array<uint8_t, EntrySize>;

enum : uint8_t { EntryTypeDirectory = 1, EntryTypeFile = 2 };

struct EntryStamp {
    int mjd, hour, minute, second;
};

class Disk {
public:
    void setRoot(const std::filesystem::path &root) { m_root = root; }
    const std::filesystem::path &root() const { return m_root; }

    // The PC path of a recorder path, or nothing for a path that is not
    // absolute or holds an empty, "." or ".." component, a '/' or a NUL.
    std::optional<std::filesystem::path> resolve(const std::string &recorderPath) const;

    // The directory's entries in the recorder's order: ".." first except in
    // the root, then the others by name. Nothing when it is not a directory.
    std::optional<std::vector<RawEntry>> list(const std::string &recorderPath) const;

    bool makeDirectory(const std::string &recorderPath) const;
    // A file, or a directory that holds nothing.
    bool remove(const std::string &recorderPath);

    void setAttributes(const std::string &recorderPath, uint8_t attributes);
    void setStamp(const std::string &recorderPath, EntryStamp stamp);

private:
    RawEntry makeEntry(const std::string &name, const std::string &recorderPath,
                       const std::filesystem::directory_entry &entry) const;

    std::filesystem::path m_root;
    std::map<std::string, uint8_t> m_attributes;
    std::map<std::string, EntryStamp> m_stamps;
};

std::string latin1ToUtf8(const std::string &text);
// False when a character has no Latin-1 form.
bool utf8ToLatin1(const std::string &text, std::string &out);

} // namespace recorder
