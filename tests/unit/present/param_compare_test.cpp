#include "present/param_compare.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace kvn {
namespace {

// A set as a controller in service might hold it.
ParameterSet ServiceSet() {
  ParameterSet set;
  set.deviceAddress = 0x70;
  set.portNumber = 1;
  set.baudIndex = 1;
  set.pollInterval = 25;
  set.settings.lossTime = 10;
  set.settings.lossCheck = 1;
  for (std::uint16_t& norm : set.settings.norm) norm = 1000;
  for (ChannelCalibration& channel : set.calibration.channels) {
    channel.startCode = 0x0100;
    channel.codeSpan = 0x0800;
    channel.startValue = 0.0F;
    channel.valueSpan = 10.0F;
    channel.faultMin = 0x0040;
    channel.faultMax = 0xFFC0;
  }
  set.calibration.quartzHz = 11059200;
  set.regulation.controlMode = 0x20;
  set.regulation.startFrequency = 10.0F;
  set.regulation.stopFrequency = 45.0F;
  set.regulation.restartDelay = 30;
  return set;
}

struct Case {
  const char* what;
  std::function<void(ParameterSet&)> change;
  const char* key;
  const char* page;
  const char* group;
  const char* label;
  const char* unit;
  const char* first;
  const char* second;
  bool unitSpecific;
  FieldHome home;
};

TEST(ParamCompare, EachKindOfFieldIsNamedAndShownAsItsPageShowsIt) {
  const Case cases[] = {
      {"start output", [](ParameterSet& s) { s.settings.startOutputs = 0x04; }, "settings.startOutputs[2]",
       "Выходы/Адрес", "Состояние выходов", "При старте: выход 3", "", "0", "1", false, FieldHome::Settings},
      {"undefined loss output", [](ParameterSet& s) { s.settings.lossDefined = 0x01; },
       "settings.lossOutputs[0]", "Выходы/Адрес", "Состояние выходов", "При отсутствии связи: выход 1", "",
       "X", "0", false, FieldHome::Settings},
      {"loss time", [](ParameterSet& s) { s.settings.lossTime = 20; }, "settings.lossTime", "Выходы/Адрес",
       "Состояние выходов", "Время отсутствия связи", "сек", "10", "20", false, FieldHome::Settings},
      {"check box", [](ParameterSet& s) { s.settings.lossCheck = 0; }, "settings.lossCheck", "Выходы/Адрес",
       "Состояние выходов", "Проверять отсутствие связи", "", "1", "0", false, FieldHome::Settings},
      {"norm", [](ParameterSet& s) { s.settings.norm[1] = 2000; }, "settings.norm[1]", "Выходы/Адрес",
       "Контроль выходов", "Норма 2", "", "1000", "2000", false, FieldHome::Settings},
      {"open check", [](ParameterSet& s) { s.settings.openMonitor = 0x20; }, "settings.openMonitor[5]",
       "Выходы/Адрес", "Контроль выходов", "На обрыв: выход 6", "", "0", "1", false, FieldHome::Settings},
      {"DAC at start", [](ParameterSet& s) { s.settings.dac2Start = 200; }, "settings.dac2Start",
       "Выходы/Адрес", "Управление ЦАП", "При старте: значение ЦАП №2", "", "0", "200", false,
       FieldHome::Settings},
      {"bits the page leaves out", [](ParameterSet& s) { s.settings.shortMonitor = 0x40; },
       "settings.unshown[7]", "Выходы/Адрес", "", "Байт 7 блока (не показан)", "", "0x00", "0x40", false,
       FieldHome::Settings},
      {"address in hex", [](ParameterSet& s) { s.deviceAddress = 0x21; }, "deviceAddress", "Выходы/Адрес",
       "Адрес контроллера / Серийный №", "Текущий адрес", "", "70", "21", false, FieldHome::Connection},
      {"poll interval", [](ParameterSet& s) { s.pollInterval = 100; }, "pollInterval", "Выходы/Адрес",
       "Адрес контроллера / Серийный №", "Интервал опроса", "*10 мсек", "25", "100", false,
       FieldHome::Connection},
      {"control mode", [](ParameterSet& s) { s.regulation.controlMode = 0; }, "regulation.controlMode",
       "Регулирование", "Режим управления", "Режим управления", "", "Управление ПЧ", "Не назначен.", false,
       FieldHome::Regulation},
      {"input level and role", [](ParameterSet& s) { s.regulation.inputRoles[12] = 0xA7; },
       "regulation.inputRoles[12]", "Регулирование", "Дискретные входы", "Дискретный вход №13", "",
       "0, Не назначен", "1, Авария ПЧ", false, FieldHome::Regulation},
      {"analog role", [](ParameterSet& s) { s.regulation.analogRoles[1] = 0x25; }, "regulation.analogRoles[1]",
       "Регулирование", "Аналоговые входы ( 4-20 mA )", "Аналоговый вход 2", "", "Не назначен", "Частота ПЧ*",
       false, FieldHome::Regulation},
      {"output level", [](ParameterSet& s) { s.regulation.outputRoles[2] = 0x80; },
       "regulation.outputLevels[2]", "Регулирование", "Дискретные выходы", "Норма выхода 3", "", "0", "1", false,
       FieldHome::Regulation},
      {"output role", [](ParameterSet& s) { s.regulation.outputRoles[0] = 0x31; }, "regulation.outputRoles[0]",
       "Регулирование", "Дискретные выходы", "Дискретный выход 1", "", "Не назначен",
       "Включить контактор KM1*", false, FieldHome::Regulation},
      {"role code the page does not know", [](ParameterSet& s) { s.regulation.outputRoles[0] = 0x7E; },
       "regulation.outputRoles[0]", "Регулирование", "Дискретные выходы", "Дискретный выход 1", "",
       "Не назначен (0x00)", "Не назначен (0x7E)", false, FieldHome::Regulation},
      {"contactor check", [](ParameterSet& s) { s.regulation.km2CheckMax = 900; }, "regulation.km2CheckMax",
       "Регулирование", "Проверка контакторов", "КМ2 включен: Max", "", "0", "900", false, FieldHome::Regulation},
      {"restart delay", [](ParameterSet& s) { s.regulation.restartDelay = 60; }, "regulation.restartDelay",
       "Регулирование", "Преобразователь частоты (ПЧ)", "Время между перезапуском", "сек", "30", "60", false,
       FieldHome::Regulation},
      {"frequency at one decimal", [](ParameterSet& s) { s.regulation.startFrequency = 12.5F; },
       "regulation.startFrequency", "Регулирование", "Преобразователь частоты (ПЧ)", "Частота \"СТАРТ\"", "Гц",
       "10.0", "12.5", false, FieldHome::Regulation},
      {"frequency beyond its decimal", [](ParameterSet& s) { s.regulation.stopFrequency = 45.01F; },
       "regulation.stopFrequency", "Регулирование", "Преобразователь частоты (ПЧ)", "Частота \"СТОП\"", "Гц",
       "45.0 (45)", "45.0 (45.01)", false, FieldHome::Regulation},
      {"start point, end kept", [](ParameterSet& s) {
         s.calibration.channels[0].startValue = 2.0F;
         s.calibration.channels[0].valueSpan = 8.0F;
       },
       "calibration.channels[0].startValue", "Калибровка", "Калибровочные константы", "Начальная точка: канал 1",
       "", "0.00", "2.00", true, FieldHome::Calibration},
      {"start point beyond its decimals", [](ParameterSet& s) {
         s.calibration.channels[3].startValue = 0.00390625F;
         s.calibration.channels[3].valueSpan = 9.99609375F;
       },
       "calibration.channels[3].startValue", "Калибровка", "Калибровочные константы", "Начальная точка: канал 4",
       "", "0.00 (0)", "0.00 (0.00390625)", true, FieldHome::Calibration},
      {"end point", [](ParameterSet& s) { s.calibration.channels[5].valueSpan = 20.5F; },
       "calibration.channels[5].endValue", "Калибровка", "Калибровочные константы", "Конечная точка: канал 6", "",
       "10.00", "20.50", true, FieldHome::Calibration},
      {"end code, not reduced to 16 bits", [](ParameterSet& s) { s.calibration.channels[1].codeSpan = 0xFF00; },
       "calibration.channels[1].endCode", "Калибровка", "Калибровочные константы", "Конечная точка (АЦП): канал 2",
       "", "0x0900", "0x10000", true, FieldHome::Calibration},
      {"fault limit in hex", [](ParameterSet& s) { s.calibration.channels[2].faultMax = 0x0FC0; },
       "calibration.channels[2].faultMax", "Калибровка", "Калибровочные константы", "MAX (неисправн.): канал 3", "",
       "FFC0", "0FC0", true, FieldHome::Calibration},
      {"quartz", [](ParameterSet& s) { s.calibration.quartzHz = 4294967295U; }, "calibration.quartzHz",
       "Калибровка", "Частота кварца", "Частота кварца", "Гц", "11059200", "4294967295", true,
       FieldHome::Calibration},
      {"port", [](ParameterSet& s) { s.portNumber = 3; }, "portNumber", "COM порт", "Преобразователь RS232/RS485",
       "COM порт", "", "COM1", "COM3", false, FieldHome::Connection},
      {"baud index the dialog shows alike", [](ParameterSet& s) { s.baudIndex = 7; }, "baudIndex", "COM порт",
       "Преобразователь RS232/RS485", "Скорость обмена", "", "19200 (1)", "19200 (7)", false, FieldHome::Connection},
  };
  const ParameterSet base = ServiceSet();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ParameterSet changed = base;
    c.change(changed);
    const FieldDifferences differences = CompareParameterSets(base, changed);
    ASSERT_EQ(differences.size(), 1U);
    const FieldDifference& d = differences.front();
    EXPECT_EQ(d.key, c.key);
    EXPECT_EQ(d.page, c.page);
    EXPECT_EQ(d.group, c.group);
    EXPECT_EQ(d.label, c.label);
    EXPECT_EQ(d.unit, c.unit);
    EXPECT_EQ(d.first, c.first);
    EXPECT_EQ(d.second, c.second);
    EXPECT_EQ(d.unitSpecific, c.unitSpecific);
    EXPECT_EQ(d.home, c.home);
    // The other way round, the values change places.
    const FieldDifferences back = CompareParameterSets(changed, base);
    ASSERT_EQ(back.size(), 1U);
    EXPECT_EQ(back.front().first, c.second);
  }
}

TEST(ParamCompare, EqualSetsHaveNoDifferencesAndSaySo) {
  EXPECT_TRUE(CompareParameterSets(ServiceSet(), ServiceSet()).empty());
  EXPECT_TRUE(CompareParameterSets(ParameterSet{}, ParameterSet{}).empty());
  EXPECT_EQ(DifferencesText({}, "Контроллер", "a.sav"), "Различий нет\n");
}

TEST(ParamCompare, DifferencesComeInThePagesOrder) {
  ParameterSet changed = ServiceSet();
  changed.baudIndex = 0;
  changed.calibration.quartzHz = 1;
  changed.regulation.stopFrequency = 50.0F;
  changed.regulation.inputRoles[0] = 0x21;
  changed.settings.norm[5] = 1;
  changed.settings.startOutputs = 0x01;
  changed.regulation.controlMode = 0;
  std::vector<std::string> keys;
  for (const FieldDifference& d : CompareParameterSets(ServiceSet(), changed)) keys.push_back(d.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"settings.startOutputs[0]", "settings.norm[5]",
                                             "regulation.controlMode", "regulation.inputRoles[0]",
                                             "regulation.stopFrequency", "calibration.quartzHz",
                                             "baudIndex"}));
}

TEST(ParamCompare, OneBlockComparesItsOwnFieldsOnly) {
  RegulationBlock before = ServiceSet().regulation;
  RegulationBlock after = before;
  after.outputRoles[4] = 0xB3;  // level and role of output 5
  const FieldDifferences differences = CompareBlocks(before, after);
  ASSERT_EQ(differences.size(), 2U);
  EXPECT_EQ(differences[0].label, "Норма выхода 5");
  EXPECT_EQ(differences[1].label, "Дискретный выход 5");
  EXPECT_EQ(differences[1].second, "Включить контактор KM3");
  // Where they lie in the block, for a writer.
  EXPECT_EQ(differences[0].offset, offsetof(RegulationBlock, outputRoles) + 4);
  EXPECT_EQ(differences[0].mask, 0x80);
  EXPECT_EQ(differences[1].mask, 0x7F);
  EXPECT_TRUE(CompareBlocks(ServiceSet().settings, ServiceSet().settings).empty());
}

TEST(ParamCompare, ChosenFieldsAloneComeFromTheOtherSet) {
  const ParameterSet controller = ServiceSet();
  ParameterSet file = controller;
  file.settings.lossTime = 30;
  file.regulation.outputRoles[1] = 0xB1;  // level and role differ
  file.regulation.restartDelay = 90;
  file.calibration.channels[0].faultMin = 0x0100;
  file.deviceAddress = 0x21;

  const std::vector<std::string> chosen = {"settings.lossTime", "regulation.outputLevels[1]", "deviceAddress",
                                           "no.such.field"};
  const ParameterSet built = WithChosenFields(controller, file, chosen);
  std::vector<std::string> changed;
  for (const FieldDifference& d : CompareParameterSets(controller, built)) changed.push_back(d.key);
  EXPECT_EQ(changed, (std::vector<std::string>{"settings.lossTime", "deviceAddress", "regulation.outputLevels[1]"}));
  EXPECT_EQ(built.regulation.outputRoles[1], 0x80);  // the level taken, the role code kept
  EXPECT_EQ(ChangedBlocks(controller, built), (std::vector<BlockKind>{BlockKind::Settings, BlockKind::Regulation}));
  EXPECT_TRUE(ChangedBlocks(controller, controller).empty());

  // Every difference chosen gives the other set byte for byte.
  std::vector<std::string> all;
  for (const FieldDifference& d : CompareParameterSets(controller, file)) all.push_back(d.key);
  const ParameterSet whole = WithChosenFields(controller, file, all);
  EXPECT_EQ(std::memcmp(&whole.settings, &file.settings, sizeof file.settings), 0);
  EXPECT_EQ(std::memcmp(&whole.regulation, &file.regulation, sizeof file.regulation), 0);
  EXPECT_EQ(std::memcmp(&whole.calibration, &file.calibration, sizeof file.calibration), 0);
  EXPECT_EQ(whole.deviceAddress, 0x21);
}

TEST(ParamCompare, ACalibrationPointChosenAloneKeepsTheOtherPoint) {
  const ParameterSet controller = ServiceSet();  // 0.00 .. 10.00, codes 0x0100 .. 0x0900
  ParameterSet file = controller;
  ChannelCalibration& channel = file.calibration.channels[2];
  channel.startValue = 4.25F;
  channel.valueSpan = 20.0F;  // end 24.25
  channel.startCode = 0x0200;
  channel.codeSpan = 0x0A00;  // end 0x0C00
  const std::string at = "calibration.channels[2].";

  const auto channelOf = [&](std::vector<std::string> keys) {
    return WithChosenFields(controller, file, keys).calibration.channels[2];
  };
  const ChannelCalibration startOnly = channelOf({at + "startValue", at + "startCode"});
  EXPECT_EQ(startOnly.startValue, 4.25F);
  EXPECT_EQ(static_cast<double>(startOnly.startValue) + startOnly.valueSpan, 10.0);
  EXPECT_EQ(startOnly.startCode, 0x0200);
  EXPECT_EQ(startOnly.startCode + startOnly.codeSpan, 0x0900);

  const ChannelCalibration endOnly = channelOf({at + "endValue", at + "endCode"});
  EXPECT_EQ(endOnly.startValue, 0.0F);
  EXPECT_EQ(static_cast<double>(endOnly.startValue) + endOnly.valueSpan, 24.25);
  EXPECT_EQ(endOnly.startCode, 0x0100);
  EXPECT_EQ(endOnly.startCode + endOnly.codeSpan, 0x0C00);

  const ChannelCalibration both = channelOf({at + "startValue", at + "endValue", at + "startCode", at + "endCode"});
  EXPECT_EQ(std::memcmp(&both, &channel, sizeof both), 0);
}

TEST(ParamCompare, SelectorsNameAFieldByKeyPartPageGroupOrLabel) {
  ParameterSet changed = ServiceSet();
  changed.calibration.channels[2].faultMin = 0;
  const FieldDifference field = CompareParameterSets(ServiceSet(), changed).front();
  for (const char* selector : {"calibration.channels[2].faultMin", "calibration.channels[2]", "calibration",
                               "Калибровка", "Калибровочные константы", "MIN (неисправн.): канал 3"}) {
    EXPECT_TRUE(FieldMatches(field, selector)) << selector;
  }
  for (const char* selector : {"calibration.channels[2].fault", "calib", "calibration.channels[20]",
                               "Регулирование", "", "MIN (неисправн.): канал 30"}) {
    EXPECT_FALSE(FieldMatches(field, selector)) << selector;
  }
}

TEST(ParamCompare, TextTableAlignsItsColumnsAndMarksUnitSpecificRows) {
  ParameterSet changed = ServiceSet();
  changed.settings.lossTime = 5;
  changed.calibration.quartzHz = 1;
  const std::string text = DifferencesText(CompareParameterSets(ServiceSet(), changed), "Контроллер", "b.sav");
  EXPECT_EQ(text,
            "Страница      Группа             Поле                    Контроллер   b.sav\n"
            "Выходы/Адрес  Состояние выходов  Время отсутствия связи  10 сек       5 сек\n"
            "Калибровка    Частота кварца     Частота кварца *        11059200 Гц  1 Гц\n"
            "Различий: 2\n"
            "* — константы одного контроллера\n");
}

}  // namespace
}  // namespace kvn
