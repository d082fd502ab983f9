/*
 * Provides the run-time class data for CByteArrayFile, with CMemFile as base.
 */
#include "foundation/ByteArrayFile.h"

IMPLEMENT_DYNAMIC(CByteArrayFile, CMemFile)
