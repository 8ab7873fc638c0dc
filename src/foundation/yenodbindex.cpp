/*
 * Builds the record of one language database, keeping only the first 100 characters of its name.
 */
#include "foundation/yenodbindex.h"

TYenoDBData::TYenoDBData(const QString& languageName, const QString& dataFilePathName,
                         const QString& translators)
    : LanguageName(languageName.left(MaxLanguageNameLength)), DataFilePathName(dataFilePathName),
      Translators(translators)
{
}
