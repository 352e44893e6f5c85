// The serial port the window opens at start-up: the port number of the
// settings through their device template.
#include "MainWindowFixture.h"

#include "link/qt/VanTrelPage.h"

namespace {

using namespace k41test;

TEST_F(MainWindowTest, TheSettingsDeviceTemplateGivesThePortsDevice) {
  app::TOrvoSettings s;
  s.VanTrelDevice = u"/nonexistent/k41tty%d";
  s.VanTrelPort = 6;
  ASSERT_TRUE(app::WriteSettings(s));
  k41::InitRegistryStore();
  TForm1& f = Start({"NEWFILE.ASM"});
  EXPECT_FALSE(f.VanTrelPage->Serial().PortOpen());
  EXPECT_EQ(f.VanTrelPage->kyvConsole2.ReadScreenLine(0).rfind(u"Cannot open /nonexistent/k41tty6: ", 0), 0u);
  f.close();
  // The template is kept, as it was read.
  k41::InitRegistryStore();
  EXPECT_EQ(app::ReadSettings(app::TOrvoSettings(), 0).VanTrelDevice, u"/nonexistent/k41tty%d");
}

}  // namespace
