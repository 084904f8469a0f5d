/*
 * Checks that Cyrillic text passes through ui::Cp and ui::Q unchanged.
 */
#include <gtest/gtest.h>

#include "core/prompts.h"
#include "ui/qt_text.h"

TEST(UiText, RoundTripsCyrillicThroughQt) {
    const std::string cp = ui::Cp(QString::fromUtf8("Вещество"));
    EXPECT_EQ(ui::Q(cp), QString::fromUtf8("Вещество"));
}
