/*
 * Turns a failed port open into text: PortFailureText builds the window's message, a headline, a
 * newline, then the port label and the reason; PortFailureCliText builds a one-line English
 * message for the command line. Both switch on the PortOpenError kind and, for network failures,
 * read systemError to tell a timeout or a reset from other causes; the kinds Other and None fall
 * through to a generic message. Permission failures use the owner, group and mode in the result to
 * choose, through PermissionRemedyFor, between advising group membership and a udev rule.
 */
#include "present/port_failure.h"

#include <chrono>
#include <system_error>

#include "link/tcp_address.h"
#include "link/transport_rfc2217.h"
#include "link/tcp_connection.h"
#include "present/format.h"

namespace kvn {
namespace {

// Group read and write bits of a POSIX file mode, written in octal; both must be set for the mode
// to let group members open the device.
constexpr unsigned kGroupReadWrite = 0060;

bool TimedOut(const PortOpenResult& result) {
  // systemError holds an errno value, and std::errc values are those errno codes, so comparing as
  // int matches them.
  return result.systemError == static_cast<int>(std::errc::timed_out);
}

bool ConnectionReset(const PortOpenResult& result) {
  return result.systemError == static_cast<int>(std::errc::connection_reset);
}

std::string ConnectSeconds() {
  // Whole seconds of the limit, truncated by duration_cast; a limit under one second would show as
  // 0.
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kTcpConnectTimeLimit).count());
}

std::string ComPortAnswerSeconds() {
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kComPortAnswerTimeLimit).count());
}

// "rtutcp" or "rfc2217", as the device was named.
std::string SchemeOf(const PortOpenResult& result) { return IsRfc2217DeviceName(result.device) ? "rfc2217" : "rtutcp"; }

// "COM3 (/dev/ttyUSB0)", or the one name when the port was given as its device.
std::string PortLabel(const std::string& name, const std::string& device) {
  // An empty name is shown as the generic "COM порт"; a device equal to the shown name is not
  // repeated, so a port given by its device path appears once.
  const std::string shown = name.empty() ? std::string("COM порт") : name;
  if (device.empty() || device == shown) return shown;
  return shown + " (" + device + ")";
}

std::string AccessText(const PortOpenResult& result) {
  // With no owner the owner, group and mode are left out; otherwise the text ends in ". " so the
  // advice can follow directly. %04o prints the mode in octal, 0660 as "0660".
  if (result.owner.empty()) return {};
  return Sprintf("владелец %s, группа %s, права %04o. ", result.owner.c_str(), result.group.c_str(), result.mode);
}

std::string PermissionAdvice(const PortOpenResult& result) {
  // Same remedy choice as CliPermissionAdvice, so the window and the command line give the same
  // advice.
  switch (PermissionRemedyFor(result)) {
    case PermissionRemedy::JoinGroup:
      return Sprintf("Добавьте пользователя в группу %s (sudo usermod -aG %s $USER) и войдите в систему заново.",
                     result.group.c_str(), result.group.c_str());
    case PermissionRemedy::OpenUpDevice:
      return Sprintf("Открыть устройство может только %s: группа здесь не поможет. Дайте доступ группе "
                     "правилом udev (GROUP=\"dialout\", MODE=\"0660\") и добавьте пользователя в эту группу.",
                     result.owner.c_str());
    case PermissionRemedy::Unknown: break;
  }
  // PermissionRemedy::Unknown leaves the switch and gets this general hint.
  return "Проверьте права доступа к устройству.";
}

std::string CliPermissionAdvice(const PortOpenResult& result) {
  switch (PermissionRemedyFor(result)) {
    case PermissionRemedy::JoinGroup:
      return Sprintf("add your user to the %s group (sudo usermod -aG %s $USER) and log in again",
                     result.group.c_str(), result.group.c_str());
    case PermissionRemedy::OpenUpDevice:
      return Sprintf("only %s may open it, so joining a group does not help: give a group access with a udev "
                     "rule (GROUP=\"dialout\", MODE=\"0660\") and add your user to that group",
                     result.owner.c_str());
    case PermissionRemedy::Unknown: break;
  }
  return "check the device's permissions";
}

}  // namespace

PermissionRemedy PermissionRemedyFor(const PortOpenResult& result) {
  // Without an owner there is nothing to judge the mode against.
  if (result.owner.empty()) return PermissionRemedy::Unknown;
  // A group of root is no group a user should join to reach one device.
  const bool groupMayOpen = (result.mode & kGroupReadWrite) == kGroupReadWrite && result.group != "root";
  // Mode 0660 with group dialout: 0660 & 0060 is 0060, so JoinGroup; mode 0600 (0600 & 0060 is 0)
  // or group root gives OpenUpDevice.
  return groupMayOpen ? PermissionRemedy::JoinGroup : PermissionRemedy::OpenUpDevice;
}

std::string SystemErrorText(int systemError) {
  struct Known {
    std::errc error;
    const char* text;
  };
  // Some errors share a text (busy, device absent); the table is scanned in order and the first
  // match wins.
  static constexpr Known kKnown[] = {
      {std::errc::no_such_file_or_directory, "устройство не найдено"},
      {std::errc::no_such_device, "устройство отсутствует"},
      {std::errc::no_such_device_or_address, "устройство отсутствует"},
      {std::errc::not_a_directory, "путь не ведёт к устройству"},
      {std::errc::permission_denied, "доступ запрещён"},
      {std::errc::operation_not_permitted, "операция не разрешена"},
      {std::errc::device_or_resource_busy, "устройство занято"},
      {std::errc::resource_unavailable_try_again, "устройство занято"},
      {std::errc::inappropriate_io_control_operation, "устройство не является терминалом"},
      {std::errc::io_error, "ошибка ввода-вывода"},
      {std::errc::is_a_directory, "это каталог"},
      {std::errc::read_only_file_system, "файловая система доступна только для чтения"},
      {std::errc::too_many_files_open, "открыто слишком много файлов"},
      {std::errc::too_many_files_open_in_system, "в системе открыто слишком много файлов"},
      {std::errc::not_enough_memory, "недостаточно памяти"},
      {std::errc::interrupted, "операция прервана"},
  };
  for (const Known& known : kKnown) {
    if (static_cast<int>(known.error) == systemError) return known.text;
  }
  // A code missing from the table shows its number: n gives "системная ошибка n".
  return Sprintf("системная ошибка %d", systemError);
}

std::string PortFailureText(const PortOpenResult& result) {
  // Built once, because every kind's message below follows its headline and newline with this
  // "label: " prefix.
  const std::string port = PortLabel(result.name, result.device) + ": ";
  switch (result.error) {
    case PortOpenError::Missing:
      return std::string(kPortMissingText) + "\n" + port +
             (result.device.empty() ? "последовательное устройство с этим номером не найдено." : "устройство не найдено.");
    case PortOpenError::Busy:
      return "COM порт занят другой программой!\n" + port +
             "закройте программу, которая его использует, и выберите порт снова.";
    case PortOpenError::NoPermission:
      return "Нет прав на доступ к COM порту!\n" + port + AccessText(result) + PermissionAdvice(result);
    case PortOpenError::NotSerial:
      return "Указанное устройство не является COM портом!\n" + port + "это не последовательный порт.";
    case PortOpenError::BadAddress: {
      // The example addresses repeat the scheme of the name given, so an rfc2217 name is answered
      // with rfc2217 examples.
      const std::string scheme = SchemeOf(result);
      return "Неверный сетевой адрес COM порта!\n" + port + "ожидается " + scheme + "://УЗЕЛ:ПОРТ, например " + scheme +
             "://192.168.0.10:4001 или " + scheme + "://[fe80::1]:4001.";
    }
    case PortOpenError::UnknownHost:
      return "Сетевой узел не найден!\n" + port + "имя узла не удаётся разрешить. Проверьте имя и настройки DNS.";
    case PortOpenError::Refused:
      return "Сервер последовательного порта отклонил соединение!\n" + port +
             "на этом TCP порту соединений не ждут. Проверьте номер порта и режим сервера (TCP server).";
    case PortOpenError::Unreachable:
      return "Сервер последовательного порта недоступен!\n" + port +
             (TimedOut(result) ? "узел не ответил за " + ConnectSeconds() + " с." : std::string("нет пути к узлу.")) +
             " Проверьте адрес, сеть и питание сервера.";
    case PortOpenError::ComPortRefused:
      return "Сервер последовательного порта не управляет COM портом!\n" + port +
             "сервер отклонил управление портом по RFC 2217. Включите на сервере режим RFC 2217 или укажите адрес "
             "rtutcp:// и настройте скорость на сервере вручную.";
    case PortOpenError::LineNotSet:
      return "Сервер последовательного порта не установил параметры линии!\n" + port +
             (TimedOut(result)          ? "сервер не подтвердил скорость и формат линии за " + ComPortAnswerSeconds() + " с."
              : ConnectionReset(result) ? std::string("сервер закрыл соединение, не подтвердив параметры линии.")
                                        : std::string("сервер установил не те скорость и формат линии, что запрошены.")) +
             " Проверьте, что порт сервера работает в режиме RFC 2217.";
    case PortOpenError::Other:
    // Other and None leave the switch for the generic message below.
    case PortOpenError::None:
      break;
  }
  // A systemError of 0 is treated as no recorded cause.
  const std::string reason = result.systemError != 0 ? SystemErrorText(result.systemError) : "причина неизвестна";
  return "Не удалось открыть COM порт!\n" + port + reason + ".";
}

std::string PortFailureCliText(const std::string& port, const PortOpenResult& result) {
  const std::string label = PortLabel(port, result.device);
  switch (result.error) {
    case PortOpenError::Missing:
      // The "no serial device has that number" hint is given only for a plain COM name: an empty
      // device, a label equal to the port (no device appended) and rfind at position 0 testing
      // that the port starts with "COM".
      if (result.device.empty() && label == port && port.rfind("COM", 0) == 0) {
        return "port " + label + " does not exist: no serial device has that number";
      }
      return "port " + label + " does not exist";
    case PortOpenError::Busy: return "port " + label + " is busy: another program holds it";
    case PortOpenError::NoPermission: {
      // The same owner, group and mode as AccessText, bracketed and in English, and left out with
      // no owner.
      const std::string access =
          result.owner.empty()
              ? std::string()
              : Sprintf(" (owner %s, group %s, mode %04o)", result.owner.c_str(), result.group.c_str(), result.mode);
      return "no permission to open port " + label + access + ": " + CliPermissionAdvice(result);
    }
    case PortOpenError::NotSerial: return "port " + label + " is not a serial device";
    case PortOpenError::BadAddress:
      // For this kind the detail always follows the colon.
      return "port " + label + " is no " + SchemeOf(result) + "://HOST:PORT address: " + result.detail;
    case PortOpenError::UnknownHost:
      return "cannot resolve the host of port " + label + (result.detail.empty() ? "" : ": " + result.detail);
    case PortOpenError::Refused:
      return "connection to port " + label + " refused: nothing listens on that TCP port";
    case PortOpenError::Unreachable:
      // Only a timeout names the time limit; other Unreachable causes add the detail when there is
      // one.
      if (TimedOut(result)) {
        return "no connection to port " + label + " within " + ConnectSeconds() +
               " s: check the address, the network and the device server";
      }
      return "port " + label + " is unreachable" + (result.detail.empty() ? "" : ": " + result.detail);
    case PortOpenError::ComPortRefused:
      return "the device server of port " + label +
             " refuses COM port control: switch its port to RFC 2217 mode, or use rtutcp:// and set the line on "
             "the server";
    case PortOpenError::LineNotSet:
      if (TimedOut(result)) {
        return "the device server of port " + label + " did not acknowledge the line settings within " +
               ComPortAnswerSeconds() + " s: check that its port is in RFC 2217 mode";
      }
      // A reset before the acknowledgement is told apart from a wrong acknowledgement, which is
      // the remaining case.
      if (ConnectionReset(result))
        return "the device server of port " + label + " closed the connection before acknowledging the line settings";
      return "the device server of port " + label + " set other line settings than asked";
    case PortOpenError::Other:
    case PortOpenError::None: break;
  }
  // Other, None and any kind without its own text end here, with the detail when there is one.
  return "cannot open port " + label + (result.detail.empty() ? "" : ": " + result.detail);
}

}  // namespace kvn
