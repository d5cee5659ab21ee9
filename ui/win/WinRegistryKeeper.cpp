/*
 * Takes a snapshot of a registry key and later brings the key back to it. The constructor looks
 * for a missing key on the path first and reads the tree only when there is none. Restore()
 * follows from that outcome: it deletes what was missing, does nothing after a failed read, or
 * reconciles the key with the snapshot. Reading and restoring both recurse, values before subkeys,
 * and restoring uses the same read functions to learn the present state.
 */
#include "ui/win/WinRegistryKeeper.h"

#include <utility>

namespace vorlix::win {

namespace {

// An open registry key, closed when it goes.
class TKey {
 public:
  TKey(HKEY parent, const std::wstring& name, REGSAM access) {
    if (RegOpenKeyExW(parent, name.c_str(), 0, access, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  ~TKey() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  TKey(const TKey&) = delete;
  TKey& operator=(const TKey&) = delete;
  HKEY Handle() const { return key_; }
  explicit operator bool() const { return key_ != nullptr; }

 private:
  HKEY key_ = nullptr;
};

bool KeyExists(HKEY hive, const std::wstring& path) {
  HKEY key = nullptr;
  const LONG result = RegOpenKeyExW(hive, path.c_str(), 0, KEY_QUERY_VALUE, &key);
  if (result == ERROR_SUCCESS) RegCloseKey(key);
  // Only "not found" counts as missing. A key that exists but denies access gives another error
  // and counts as present, so Restore() does not delete it.
  return result != ERROR_FILE_NOT_FOUND;
}

// The highest key along `path` that does not exist, "" when all do.
std::wstring HighestMissing(HKEY hive, const std::wstring& path) {
  // For A\B\C this tries A, then A\B, then A\B\C; if A exists and A\B does not, the result is A\B.
  // The last round has `end` at npos, where substr takes the whole path, and must return before
  // npos + 1 wraps to 0.
  for (std::size_t end = path.find(L'\\');; end = path.find(L'\\', end + 1)) {
    const std::wstring prefix = path.substr(0, end);
    if (!KeyExists(hive, prefix)) return prefix;
    if (end == std::wstring::npos) return {};
  }
}

bool ReadValues(HKEY key, TRegistryTree& tree) {
  DWORD count = 0, maxName = 0, maxData = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &maxName,
                       &maxData, nullptr, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  // The reported maximum leaves out the terminating zero, hence the extra character.
  std::wstring name(maxName + 1, L'\0');
  std::vector<BYTE> data(maxData);
  for (DWORD i = 0; i < count; ++i) {
    // The call overwrites both sizes with the actual lengths, so they are set to the full buffer
    // again for each value. A value that has outgrown the buffers since the query makes the read
    // fail.
    DWORD nameLength = maxName + 1, dataSize = maxData, type = REG_NONE;
    if (RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &type, data.data(), &dataSize) !=
        ERROR_SUCCESS) {
      return false;
    }
    tree.values[name.substr(0, nameLength)] = {type, {data.begin(), data.begin() + dataSize}};
  }
  return true;
}

bool ReadTree(HKEY key, TRegistryTree& tree);

bool ReadSubkeys(HKEY key, TRegistryTree& tree) {
  DWORD count = 0, maxName = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &count, &maxName, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  std::wstring name(maxName + 1, L'\0');
  for (DWORD i = 0; i < count; ++i) {
    DWORD nameLength = maxName + 1;
    if (RegEnumKeyExW(key, i, name.data(), &nameLength, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      return false;
    }
    const std::wstring subName = name.substr(0, nameLength);
    TKey sub(key, subName, KEY_READ);
    // The entry is created before it is filled, so a failed read leaves a partial tree behind;
    // ReadRegistryTree discards it.
    if (!sub || !ReadTree(sub.Handle(), tree.subkeys[subName])) return false;
  }
  return true;
}

bool ReadTree(HKEY key, TRegistryTree& tree) {
  return ReadValues(key, tree) && ReadSubkeys(key, tree);
}

// Makes `key`'s values those of `tree`: deletes the others, writes these.
bool RestoreValues(HKEY key, const TRegistryTree& tree) {
  TRegistryTree now;
  bool ok = ReadValues(key, now);
  for (const auto& [name, value] : now.values) {
    // The call stands before `&& ok` so that it runs even after an earlier failure; the other way
    // round, one error would skip the remaining changes.
    if (!tree.values.contains(name)) ok = RegDeleteValueW(key, name.c_str()) == ERROR_SUCCESS && ok;
  }
  for (const auto& [name, value] : tree.values) {
    const auto found = now.values.find(name);
    // Values that already match in type and bytes are not written again.
    if (found != now.values.end() && found->second == value) continue;
    ok = RegSetValueExW(key, name.c_str(), 0, value.type, value.data.data(),
                        static_cast<DWORD>(value.data.size())) == ERROR_SUCCESS &&
         ok;
  }
  return ok;
}

bool RestoreTree(HKEY key, const TRegistryTree& tree) {
  TRegistryTree now;
  // If the values could not all be restored, `now` stays empty: no extra subkey is deleted then,
  // but the noted ones below are still restored.
  bool ok = RestoreValues(key, tree) && ReadSubkeys(key, now);
  for (const auto& [name, sub] : now.subkeys) {
    if (!tree.subkeys.contains(name)) ok = RegDeleteTreeW(key, name.c_str()) == ERROR_SUCCESS && ok;
  }
  for (const auto& [name, sub] : tree.subkeys) {
    HKEY subKey = nullptr;
    // Opens the subkey, or creates it again if it was deleted since.
    if (RegCreateKeyExW(key, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &subKey,
                        nullptr) != ERROR_SUCCESS) {
      ok = false;
      continue;
    }
    ok = RestoreTree(subKey, sub) && ok;
    RegCloseKey(subKey);
  }
  return ok;
}

}  // namespace

std::unique_ptr<TRegistryTree> ReadRegistryTree(HKEY hive, const std::wstring& path) {
  TKey key(hive, path, KEY_READ);
  auto tree = std::make_unique<TRegistryTree>();
  if (!key || !ReadTree(key.Handle(), *tree)) return nullptr;
  return tree;
}

// The members are initialised in the order the class declares them, and this relies on it:
// missing_ needs hive_ and path_, and tree_ needs missing_.
TRegistryKeeper::TRegistryKeeper(HKEY hive, std::wstring path)
    : hive_(hive),
      path_(std::move(path)),
      missing_(HighestMissing(hive_, path_)),
      tree_(missing_.empty() ? ReadRegistryTree(hive_, path_) : nullptr) {}

bool TRegistryKeeper::Restore() const {
  if (!missing_.empty()) {
    const LONG result = RegDeleteTreeW(hive_, missing_.c_str());
    // If the key was never created, there is nothing to delete, and that counts as restored.
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
  }
  if (!tree_) return true;  // unreadable when noted: left alone
  HKEY key = nullptr;
  if (RegCreateKeyExW(hive_, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const bool ok = RestoreTree(key, *tree_);
  RegCloseKey(key);
  return ok;
}

}  // namespace vorlix::win
