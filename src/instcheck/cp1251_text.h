// The list of installed files is CP1251 text. The checker is a program of its
// own and shares no code with the workstation, so it carries its own decoder.
#pragma once

#include <QByteArrayView>
#include <QString>

namespace instcheck {

// CP1251 bytes to text. Byte 0x98, the one code CP1251 leaves undefined,
// becomes U+0098 so that it is still told apart from its neighbours.
QString DecodeCp1251(QByteArrayView bytes);

}  // namespace instcheck
