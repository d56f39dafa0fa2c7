/*
 * Words the timeout error, turning milliseconds into seconds: 1500 reads as 1.5.
 */
#include "base/timeout.h"

namespace zerya {

DeadlineExceeded::DeadlineExceeded(qint64 ms)
    : std::runtime_error(
          QStringLiteral("[deadline-exceeded] Pas de réponse en %1 s.").arg(double(ms) / 1000.0).toStdString()),
      m_ms(ms)
{
}

} // namespace zerya
