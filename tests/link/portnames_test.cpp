#include <gtest/gtest.h>

#include "config/inifile.h"
#include "link/portnames.h"

TEST(PortNames, DefaultTableCoversUsbAcmAndOnBoardPorts)
{
    const struct {
        int port;
        const char* path;
    } cases[] = {
        {1, "/dev/ttyUSB0"},  {8, "/dev/ttyUSB7"}, {9, "/dev/ttyACM0"}, {16, "/dev/ttyACM7"},
        {17, "/dev/ttyS0"},   {32, "/dev/ttyS15"}, {0, ""},             {33, ""},
        {-1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DefaultPortDevicePath(c.port), c.path) << "port " << c.port;
}

TEST(PortNames, ConfiguredDeviceWinsUnlessEmpty)
{
    CIniFile ini;
    ini.SetString("COM", "device3", "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", true);
    ini.SetString("COM", "device4", "", true);
    ini.SetString("COM", "device33", "/dev/ttyUSB9", true);

    EXPECT_EQ(PortDevicePath(3), "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0");
    EXPECT_EQ(PortDevicePath(4), "/dev/ttyUSB3");
    EXPECT_EQ(PortDevicePath(5), "/dev/ttyUSB4");
    EXPECT_EQ(PortDevicePath(33), "");  // no port 33, whatever the file says
}

TEST(PortNames, WithoutStoreTheTableApplies)
{
    ASSERT_EQ(theIniFile, nullptr);
    EXPECT_EQ(PortDevicePath(20), "/dev/ttyS3");
}
