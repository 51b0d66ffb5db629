#pragma once
// What an export left in its folder: every file of the disc it wrote, each known by its identity
// (device, inode, size and the time it was written) as the export completed, and for each VOB domain
// the digest of what its files were written from (CDiskVobFile::GetDigest). An update keeps the VOBs
// of a domain whose digest now is the one recorded, and writes the tables that describe them; it
// trusts a kept VOB only while its name still holds the file recorded, since another export into the
// folder, a removal or an export killed on the way leaves another file there, or none. The files it
// recorded that the disc has no longer are the ones an update removes.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Shared/Digest.h"
#include "platform/File.h"

class CExportRecord {
public:
  // A VOB domain: the title set's number (0 for the VMG) and whether it holds the menus.
  using Domain = std::pair<std::uint8_t, bool>;

  bool IsEmpty() const { return m_files.empty(); }
  bool Holds(const std::string& name) const { return m_files.count(name) != 0; }
  void Clear() {
    m_files.clear();
    m_domains.clear();
  }
  // Records the file of that name in the folder (ending with a separator) as it is now; false when
  // there is none.
  bool Add(const std::string& folder, const std::string& name);
  // Why the file of that name in the folder (ending with a separator) is not the one recorded under
  // that name, in the words the user is shown after "<path> "; empty when it is.
  std::string FindChange(const std::string& folder, const std::string& name) const;
  // The names of the files recorded, in order.
  std::vector<std::string> GetNames() const;

  void SetDomainDigest(Domain domain, CDigestValue digest) { m_domains[domain] = digest; }
  std::optional<CDigestValue> FindDomainDigest(Domain domain) const {
    const auto found = m_domains.find(domain);
    return found == m_domains.end() ? std::nullopt : std::optional<CDigestValue>(found->second);
  }

private:
  std::map<std::string, platform::FileIdentity> m_files;
  std::map<Domain, CDigestValue> m_domains;
};
