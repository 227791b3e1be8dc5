#include "app/Console.h"

#include <QDateTime>

namespace app {

void printLine(std::FILE* stream, const QByteArray& line)
{
    const QByteArray stamped =
        QDateTime::currentDateTime().toString(Qt::ISODate).toLatin1() + ' ' + line + '\n';
    std::fwrite(stamped.constData(), 1, std::size_t(stamped.size()), stream);
    std::fflush(stream);
}

} // namespace app
