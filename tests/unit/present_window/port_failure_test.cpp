/*
 * Checks the texts shown when a port cannot be opened. PortFailureText builds the window's Russian
 * message: a headline with the reason, then a line naming the port and its device.
 * PortFailureCliText builds a one-line English message from the name the user typed. Both choose
 * their wording by the PortOpenError kind. Where the result carries them, they refine it by the
 * system error number, the detail text, or the device's owner, group and mode. SystemErrorText
 * gives the Russian reason for an error number.
 */
#include "present/port_failure.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace kvn {
namespace {

// Builds a failed open result for port COM3 with the given kind, device, error number and detail.
// An empty device makes the texts say no serial device has that number.
PortOpenResult Failure(PortOpenError error, const char* device, int systemError, const char* detail = "") {
  PortOpenResult result;
  result.error = error;
  result.name = "COM3";
  result.device = device;
  result.systemError = systemError;
  result.detail = detail;
  return result;
}

// A permission failure that also carries the device's owner, group and octal mode, so the texts
// can advise on the group.
PortOpenResult Refused(const char* owner, const char* group, unsigned mode) {
  PortOpenResult result = Failure(PortOpenError::NoPermission, "/dev/ttyS0", EACCES, "Permission denied");
  result.owner = owner;
  result.group = group;
  result.mode = mode;
  return result;
}

// Each case pairs the window text and the command-line text expected from the same result.
TEST(PortFailureText, StatesTheReasonFirstAndNamesThePortAndItsDevice) {
  const struct {
    PortOpenResult result;
    std::string window;
    std::string cli;
  } cases[] = {
      {Failure(PortOpenError::Missing, "", ENOENT),
       "Указанный COM порт не существует!\nCOM3: последовательное устройство с этим номером не найдено.",
       "port COM3 does not exist: no serial device has that number"},
      {Failure(PortOpenError::Missing, "/dev/ttyUSB3", ENOENT),
       "Указанный COM порт не существует!\nCOM3 (/dev/ttyUSB3): устройство не найдено.",
       "port COM3 (/dev/ttyUSB3) does not exist"},
      {Failure(PortOpenError::Busy, "/dev/ttyUSB0", EBUSY),
       "COM порт занят другой программой!\nCOM3 (/dev/ttyUSB0): закройте программу, которая его использует, "
       "и выберите порт снова.",
       "port COM3 (/dev/ttyUSB0) is busy: another program holds it"},
      {Refused("root", "dialout", 0660),
       "Нет прав на доступ к COM порту!\nCOM3 (/dev/ttyS0): владелец root, группа dialout, права 0660. "
       "Добавьте пользователя в группу dialout (sudo usermod -aG dialout $USER) и войдите в систему заново.",
       "no permission to open port COM3 (/dev/ttyS0) (owner root, group dialout, mode 0660): add your user to "
       "the dialout group (sudo usermod -aG dialout $USER) and log in again"},
      {Refused("root", "uucp", 0660),
       "Нет прав на доступ к COM порту!\nCOM3 (/dev/ttyS0): владелец root, группа uucp, права 0660. "
       "Добавьте пользователя в группу uucp (sudo usermod -aG uucp $USER) и войдите в систему заново.",
       "no permission to open port COM3 (/dev/ttyS0) (owner root, group uucp, mode 0660): add your user to the "
       "uucp group (sudo usermod -aG uucp $USER) and log in again"},
      {Refused("root", "root", 0600),
       "Нет прав на доступ к COM порту!\nCOM3 (/dev/ttyS0): владелец root, группа root, права 0600. Открыть "
       "устройство может только root: группа здесь не поможет. Дайте доступ группе правилом udev "
       "(GROUP=\"dialout\", MODE=\"0660\") и добавьте пользователя в эту группу.",
       "no permission to open port COM3 (/dev/ttyS0) (owner root, group root, mode 0600): only root may open "
       "it, so joining a group does not help: give a group access with a udev rule (GROUP=\"dialout\", "
       "MODE=\"0660\") and add your user to that group"},
      {Failure(PortOpenError::NoPermission, "/dev/ttyS0", EACCES),
       "Нет прав на доступ к COM порту!\nCOM3 (/dev/ttyS0): Проверьте права доступа к устройству.",
       "no permission to open port COM3 (/dev/ttyS0): check the device's permissions"},
      {Failure(PortOpenError::NotSerial, "/dev/null", ENOTTY),
       "Указанное устройство не является COM портом!\nCOM3 (/dev/null): это не последовательный порт.",
       "port COM3 (/dev/null) is not a serial device"},
      {Failure(PortOpenError::Other, "/dev/ttyACM1", EIO, "Input/output error"),
       "Не удалось открыть COM порт!\nCOM3 (/dev/ttyACM1): ошибка ввода-вывода.",
       "cannot open port COM3 (/dev/ttyACM1): Input/output error"},
      {Failure(PortOpenError::Other, "/dev/ttyACM1", 0),
       "Не удалось открыть COM порт!\nCOM3 (/dev/ttyACM1): причина неизвестна.",
       "cannot open port COM3 (/dev/ttyACM1)"},
  };
  // A permission failure with owner and group names the group to join. With mode 0600 only the
  // owner may open the device, so the texts suggest a udev rule instead. Without that information
  // they only ask to check the permissions. An Other failure gives a Russian reason from the error
  // number and the English detail on the command line; with error 0 the reason is unknown.
  for (const auto& c : cases) {
    EXPECT_EQ(PortFailureText(c.result), c.window);
    EXPECT_EQ(PortFailureCliText("COM3", c.result), c.cli);
  }
}

TEST(PortFailureText, APortGivenAsItsDeviceIsNamedOnce) {
  const PortOpenResult result = Failure(PortOpenError::Missing, "/dev/ttyUSB9", ENOENT);
  // When the name typed is the device itself, the device is not repeated in brackets.
  EXPECT_EQ(PortFailureCliText("/dev/ttyUSB9", result), "port /dev/ttyUSB9 does not exist");
}

TEST(PortFailureText, ALinkToADeviceServerSaysWhyItDidNotConnect) {
  // Network links give a scheme, a host and a TCP port, and the same kinds cover both the rtutcp
  // and rfc2217 schemes.
  const char* link = "rtutcp://10.0.0.7:4001";
  const struct {
    PortOpenResult result;
    std::string window;
    std::string cli;
  } cases[] = {
      {Failure(PortOpenError::BadAddress, "rtutcp://10.0.0.7", 0, "no :PORT after the host"),
       "Неверный сетевой адрес COM порта!\nCOM3 (rtutcp://10.0.0.7): ожидается rtutcp://УЗЕЛ:ПОРТ, например "
       "rtutcp://192.168.0.10:4001 или rtutcp://[fe80::1]:4001.",
       "port COM3 (rtutcp://10.0.0.7) is no rtutcp://HOST:PORT address: no :PORT after the host"},
      {Failure(PortOpenError::UnknownHost, "rtutcp://pump.invalid:4001", 0, "Name or service not known"),
       "Сетевой узел не найден!\nCOM3 (rtutcp://pump.invalid:4001): имя узла не удаётся разрешить. Проверьте "
       "имя и настройки DNS.",
       "cannot resolve the host of port COM3 (rtutcp://pump.invalid:4001): Name or service not known"},
      {Failure(PortOpenError::Refused, link, ECONNREFUSED, "Connection refused"),
       "Сервер последовательного порта отклонил соединение!\nCOM3 (rtutcp://10.0.0.7:4001): на этом TCP порту "
       "соединений не ждут. Проверьте номер порта и режим сервера (TCP server).",
       "connection to port COM3 (rtutcp://10.0.0.7:4001) refused: nothing listens on that TCP port"},
      {Failure(PortOpenError::Unreachable, link, ETIMEDOUT, "Connection timed out"),
       "Сервер последовательного порта недоступен!\nCOM3 (rtutcp://10.0.0.7:4001): узел не ответил за 3 с. "
       "Проверьте адрес, сеть и питание сервера.",
       "no connection to port COM3 (rtutcp://10.0.0.7:4001) within 3 s: check the address, the network and "
       "the device server"},
      {Failure(PortOpenError::Unreachable, link, EHOSTUNREACH, "No route to host"),
       "Сервер последовательного порта недоступен!\nCOM3 (rtutcp://10.0.0.7:4001): нет пути к узлу. Проверьте "
       "адрес, сеть и питание сервера.",
       "port COM3 (rtutcp://10.0.0.7:4001) is unreachable: No route to host"},
      {Failure(PortOpenError::BadAddress, "rfc2217://::1:2217", 0, "an IPv6 address goes in brackets: rfc2217://[::1]:PORT"),
       "Неверный сетевой адрес COM порта!\nCOM3 (rfc2217://::1:2217): ожидается rfc2217://УЗЕЛ:ПОРТ, например "
       "rfc2217://192.168.0.10:4001 или rfc2217://[fe80::1]:4001.",
       "port COM3 (rfc2217://::1:2217) is no rfc2217://HOST:PORT address: an IPv6 address goes in brackets: "
       "rfc2217://[::1]:PORT"},
      {Failure(PortOpenError::ComPortRefused, "rfc2217://10.0.0.7:2217", 0),
       "Сервер последовательного порта не управляет COM портом!\nCOM3 (rfc2217://10.0.0.7:2217): сервер отклонил "
       "управление портом по RFC 2217. Включите на сервере режим RFC 2217 или укажите адрес rtutcp:// и настройте "
       "скорость на сервере вручную.",
       "the device server of port COM3 (rfc2217://10.0.0.7:2217) refuses COM port control: switch its port to "
       "RFC 2217 mode, or use rtutcp:// and set the line on the server"},
      {Failure(PortOpenError::LineNotSet, "rfc2217://10.0.0.7:2217", ETIMEDOUT),
       "Сервер последовательного порта не установил параметры линии!\nCOM3 (rfc2217://10.0.0.7:2217): сервер не "
       "подтвердил скорость и формат линии за 2 с. Проверьте, что порт сервера работает в режиме RFC 2217.",
       "the device server of port COM3 (rfc2217://10.0.0.7:2217) did not acknowledge the line settings within 2 s: "
       "check that its port is in RFC 2217 mode"},
      {Failure(PortOpenError::LineNotSet, "rfc2217://10.0.0.7:2217", ECONNRESET),
       "Сервер последовательного порта не установил параметры линии!\nCOM3 (rfc2217://10.0.0.7:2217): сервер "
       "закрыл соединение, не подтвердив параметры линии. Проверьте, что порт сервера работает в режиме RFC 2217.",
       "the device server of port COM3 (rfc2217://10.0.0.7:2217) closed the connection before acknowledging the "
       "line settings"},
      {Failure(PortOpenError::LineNotSet, "rfc2217://10.0.0.7:2217", 0),
       "Сервер последовательного порта не установил параметры линии!\nCOM3 (rfc2217://10.0.0.7:2217): сервер "
       "установил не те скорость и формат линии, что запрошены. Проверьте, что порт сервера работает в режиме "
       "RFC 2217.",
       "the device server of port COM3 (rfc2217://10.0.0.7:2217) set other line settings than asked"},
  };
  // A bad address repeats the link's own scheme in its example. Unreachable wording depends on the
  // error number: ETIMEDOUT names the 3 s limit, and other numbers pass on the detail. LineNotSet
  // tells apart ETIMEDOUT, no acknowledgement within 2 s; ECONNRESET, the server closed the
  // connection; and 0, other line settings than asked.
  for (const auto& c : cases) {
    EXPECT_EQ(PortFailureText(c.result), c.window);
    EXPECT_EQ(PortFailureCliText("COM3", c.result), c.cli);
  }
  // A port named by its link is not followed by the link again, and without a detail the refusal
  // text stays the same.
  EXPECT_EQ(PortFailureCliText(link, Failure(PortOpenError::Refused, link, ECONNREFUSED)),
            "connection to port rtutcp://10.0.0.7:4001 refused: nothing listens on that TCP port");
}

TEST(SystemErrorText, SpeaksRussianAndNumbersWhatItDoesNotKnow) {
  // Known error numbers have their own Russian reason; EAGAIN reads as the device being busy.
  EXPECT_EQ(SystemErrorText(EIO), "ошибка ввода-вывода");
  EXPECT_EQ(SystemErrorText(EAGAIN), "устройство занято");
  EXPECT_EQ(SystemErrorText(ENOTTY), "устройство не является терминалом");
  // A number with no text of its own, even a negative one, is shown after the words системная
  // ошибка.
  EXPECT_EQ(SystemErrorText(-7), "системная ошибка -7");
}

}  // namespace
}  // namespace kvn
