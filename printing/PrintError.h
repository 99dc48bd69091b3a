#pragma once

#include <QString>

#include <stdexcept>

namespace velmora::printing {

// A failure of printing or exporting, with the text the user sees.
class PrintError : public std::runtime_error
{
public:
    explicit PrintError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

} // namespace velmora::printing
