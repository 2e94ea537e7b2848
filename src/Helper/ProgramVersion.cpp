/*
 * Answers from build-time values, so the results stay the same throughout a run.
 */
#include "Helper/ProgramVersion.h"

namespace ProgramVersion {

QString text()
{
    return QStringLiteral(VELMORANT_VERSION_TEXT);
}

bool isBeta()
{
    return VELMORANT_BETA != 0;
}

bool is64Bit()
{
    return sizeof(void *) == 8;
}

} // namespace ProgramVersion
