#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnelo::test {

// A private temporary tree for one test that reads a Recycle Bin: VARNELO_VOLUME_ROOTS names
// only folders inside it (none at first), so nothing outside it is read. The variable is put
// back and the tree removed when the sandbox ends.
class StoreSandbox {
  public:
    StoreSandbox();
    ~StoreSandbox();
    StoreSandbox(const StoreSandbox&) = delete;
    StoreSandbox& operator=(const StoreSandbox&) = delete;

    const std::filesystem::path& root() const { return root_; }

    // Aborts the test process unless path lies inside the sandbox. Every test that deletes
    // calls it first.
    void RequireInside(const std::filesystem::path& path) const;

    // Names these folders, each standing in for a drive root, in VARNELO_VOLUME_ROOTS.
    void UseVolumes(const std::vector<std::filesystem::path>& volumes);

    // Writes a file (and its parent folders) and sets its last write time.
    static void WriteFile(const std::filesystem::path& path, std::string_view bytes,
                          std::uint64_t modified = 0);
    static std::string ReadFile(const std::filesystem::path& path);

    // Makes `link` a symbolic link to its sibling `target`, an existing folder or file named
    // by a bare name, so that the link cannot reach outside the tree. Under Wine, which
    // deletes through links, only the host's own links are links at all (and only those to
    // folders show as reparse points); they are removed first when the sandbox ends. False
    // when no link could be made.
    bool MakeSiblingLink(const std::filesystem::path& link, const std::wstring& target);

  private:
    std::filesystem::path root_;
    std::vector<std::filesystem::path> links_;
    std::optional<std::wstring> savedRoots_;
};

}  // namespace varnelo::test
