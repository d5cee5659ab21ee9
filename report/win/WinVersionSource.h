// TWinVersionSource: the version rules' input from the running Windows
// itself. The extended record is asked for with a 156-byte size field, the
// basic one with 148; the registry is read from the local-machine hive with
// query access only, and every key opened here is closed again (the hot-fix
// key at the latest when the source goes away).
#pragma once

#include "report/WindowsVersion.h"

namespace vorlix::win {

class TWinVersionSource final : public TVersionSource {
 public:
  TWinVersionSource() = default;
  TWinVersionSource(const TWinVersionSource&) = delete;
  TWinVersionSource& operator=(const TWinVersionSource&) = delete;
  ~TWinVersionSource() override;

  std::optional<TVersionRecord> QueryExtended() override;
  std::optional<TVersionRecord> QueryBasic() override;
  std::optional<std::string> ReadProductType(std::size_t maxBytes) override;
  bool OpenHotfixKey() override;
  void CloseHotfixKey() override;

 private:
  void* hotfixKey_ = nullptr;  // the open HKEY while hotfixOpen_
  bool hotfixOpen_ = false;
};

}  // namespace vorlix::win
