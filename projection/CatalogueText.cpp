// Reading of the geodesy catalogue files.
#include "projection/CatalogueText.h"

#include "platform/mfc/Exceptions.h"
#include "platform/mfc/File.h"

// Opens the file as text, takes the version from its header and passes records on one by one while
// it reads. onHeader runs once, before the first record; an empty file or a header without "V"
// gives it 0.
bool ReadCatalogueFile(const CString& path, bool skipCommentsBeforeHeader, const std::function<void(int)>& onHeader,
                       const std::function<void(const CString&, int)>& onRecord)
{
    CStdioFile file;
    if (path.IsEmpty() || !file.Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeText))
        return false;
    try {
        CString line;
        bool more = file.ReadString(line);
        while (skipCommentsBeforeHeader && more && !line.IsEmpty() && line[0] == '#')
            more = file.ReadString(line);
        const int version = more ? CatalogueVersion(line.str()) : 0;
        onHeader(version);
        while (more && file.ReadString(line)) {
            if (line.IsEmpty() || line[0] == '#')
                continue;
            onRecord(line, version);
        }
        file.Close();
        return true;
    } catch (CFileException* e) {
        // Abort closes without throwing, as Close could; MFC throws the exception by pointer, so
        // Delete must free it.
        file.Abort();
        e->ReportError();
        e->Delete();
        return false;
    }
}
