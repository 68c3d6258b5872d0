// Pictures as values: `imread` of our own image files, and the conversions
// between images and CData arrays (rows x cols x 3, doubles in [0, 1]).
#pragma once

#include "platform/value.hpp"

#include <QImage>

#include <string>

namespace platform::qt {

// `imread(name, format)`: the picture `name` of the resource folder
// (platform/gui/layout.hpp), given without extension as the system names
// its pictures ("p4" with "BMP", "logo3" with "JPEG"); the format chooses the
// extension (.bmp; .jpg or .jpeg; .png). A name with an extension, or an
// absolute path, is read as it is. Returns rows x cols x 3 doubles in [0, 1].
// A missing or unreadable file raises RuntimeError.
Value imread(const std::string& name, const std::string& format);

// A true-colour CData array (rows x cols x 3 in [0, 1]; values above 1 are
// taken as 0..255) as an image; an indexed one (rows x cols, 1-based) through
// a colour map (m x 3). An empty or malformed array gives a null image.
QImage cdataToImage(const Value& cdata, const Value& colormap = Value());
Value imageToCData(const QImage& image);

} // namespace platform::qt
