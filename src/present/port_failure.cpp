#include "present/port_failure.h"

#include "present/format.h"

namespace kvn {
namespace {

std::string Reason(const PortOpenResult& result) {
  const char* device = result.device.empty() ? "порта" : result.device.c_str();
  switch (result.error) {
    case PortOpenError::Busy:
      return Sprintf("Устройство %s занято другой программой.", device);
    case PortOpenError::NoPermission:
      return Sprintf("Нет прав на доступ к устройству %s: добавьте пользователя в группу dialout "
                     "(sudo usermod -aG dialout $USER) и войдите в систему заново.",
                     device);
    case PortOpenError::Other:
      if (result.detail.empty()) return Sprintf("Не удалось открыть устройство %s.", device);
      return Sprintf("Не удалось открыть устройство %s: %s.", device, result.detail.c_str());
    case PortOpenError::Missing:
    case PortOpenError::None:
      break;
  }
  return {};
}

}  // namespace

std::string PortFailureText(const PortOpenResult& result) {
  const std::string reason = Reason(result);
  if (reason.empty()) return kPortMissingText;
  return std::string(kPortMissingText) + "\n" + reason;
}

}  // namespace kvn
