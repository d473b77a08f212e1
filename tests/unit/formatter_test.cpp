#include <gtest/gtest.h>

#include "output/formatter.h"

TEST(Formatter, Placeholder) {
    std::string out;
    format_message(out, "%04x", {MessageArg(uint16_t{0xABC})});
    EXPECT_EQ(out, "0ABC");
}
