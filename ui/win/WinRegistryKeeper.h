// A registry key of the user kept as it was across something that writes
// it, without Qt: TRegistryKeeper notes the key and everything under it
// (values with their types and bytes, subkeys), and Restore() puts that
// back exactly. Where the key, or one of the keys above it on its path, did
// not exist when it was noted, Restore() deletes the highest one that was
// missing, with all it holds then; keys above it and beside it are never
// touched, so other programs' keys stay as they are.
//
// Restore() is not atomic: another program writing the same key in the
// meantime loses what it wrote there. A key that cannot be read when noted
// (no access) is noted as missing only if it does not exist; otherwise it
// is left alone on restore.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorlix::win {

// One key's contents: its values by name (type and raw data) and its
// subkeys by name.
struct TRegistryTree {
  struct TValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    bool operator==(const TValue&) const = default;
  };
  std::map<std::wstring, TValue> values;
  std::map<std::wstring, TRegistryTree> subkeys;
  bool operator==(const TRegistryTree&) const = default;
};

// The tree under `path` (subkeys separated by '\') of `hive`, or nothing
// when that key does not exist or cannot be read.
std::unique_ptr<TRegistryTree> ReadRegistryTree(HKEY hive, const std::wstring& path);

class TRegistryKeeper {
 public:
  // Notes `hive`\`path` as it is now.
  TRegistryKeeper(HKEY hive, std::wstring path);

  // Puts the key back as noted; true when every change took.
  bool Restore() const;

 private:
  HKEY hive_;
  std::wstring path_;
  // The highest key on the path that did not exist; empty when all did.
  std::wstring missing_;
  // The key's tree when it existed and could be read.
  std::unique_ptr<TRegistryTree> tree_;
};

}  // namespace vorlix::win
