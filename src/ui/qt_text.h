// The Qt boundary of text: the core speaks CP1251, Qt speaks UTF-16.
#pragma once

#include <QString>
#include <string>

#include "core/cp1251.h"

namespace ui {

inline QString Q(const std::string& cp1251) {
    return QString::fromStdString(ks::Utf8(cp1251));
}
inline std::string Cp(const QString& text) {
    return ks::Cp1251(text.toStdString());
}

}  // namespace ui
