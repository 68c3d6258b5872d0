/*
 * Hands the layout loaders a reader built on QFile, which gives a file's whole content or nothing.
 */
#include "platform/qt/resources.hpp"

#include "platform/gui/layout.hpp"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace platform::qt {

void installResourceReader() {
    gui::setFileReader([](const std::filesystem::path& path) -> std::optional<std::string> {
        QFile file(QString::fromStdString(path.string()));
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        const QByteArray bytes = file.readAll();
        // readAll cannot report a failure itself, so the error state tells a broken read from an
        // empty file.
        if (file.error() != QFileDevice::NoError) return std::nullopt;
        return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    });
}

} // namespace platform::qt
