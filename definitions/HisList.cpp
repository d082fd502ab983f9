/*
 * Keeps a history with at most one entry per action, in a fixed table indexed by the action
 * number. Slot 0 holds no action: its nOriginId counts the filled slots, and the methods that fill
 * or empty a slot keep it up to date. Reading a database file clears the table and stores each
 * entry under its own action number, converting entries of the old form on the way. Writing always
 * uses the current form and puts out every slot. Serialize moves the raw slots, counter included.
 */
#include "definitions/HisList.h"

#include "definitions/DbFile.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"
#include "platform/win32/Time.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Excludes 0, which is the counter's slot, and guards the table against an index out of range.
bool IsAction(int action) { return action >= 1 && action <= kHisMaxAction; }

void CopyText(char (&field)[kHisTextSize], LPCSTR text)
{
    std::memset(field, 0, sizeof field);
    const size_t n = strnlen(text, kHisTextSize - 1);
    std::memcpy(field, text, n);
}

// The old record laid out in the file: action, time, origin id, comment.
sHisEntry ConvertOldEntry(const BYTE (&old)[kOldHisEntrySize])
{
    sHisEntry e{};
    std::memcpy(&e.nAction, old + 0, 4);
    std::memcpy(&e.tStart, old + 4, sizeof(SYSTEMTIME));
    // The old form has a single time, which serves as both start and end. It has no user, so that
    // text stays empty.
    e.tEnd = e.tStart;
    std::memcpy(&e.nOriginId, old + 20, 4);
    const char* comment = reinterpret_cast<const char*>(old + 24);
    std::memcpy(e.szComment, comment, strnlen(comment, kOldHisCommentSize));
    return e;
}

} // namespace

std::string HisText(const char (&field)[kHisTextSize])
{
    // A text that fills its field has no terminator, so the length is limited to the field.
    return std::string(field, strnlen(field, kHisTextSize));
}

CHisList::CHisList()
{
    SetSize(kHisListSize);
    // Clear resets only the counter in slot 0, so the slot as a whole is zeroed here.
    for (auto& e : m_data)
        e = sHisEntry{};
    Clear();
}

CHisList::CHisList(const CHisList* other) : CHisList() { CopyFrom(other); }

void CHisList::CopyFrom(const CHisList* other)
{
    if (!other)
        return;
    Clear();
    for (INT_PTR i = 0; i < other->GetSize(); ++i) {
        const sHisEntry& e = other->GetAt(i);
        // The counter is rebuilt from the entries and not copied; slots without an action are
        // skipped.
        if (IsAction(e.nAction)) {
            ++m_data[0].nOriginId;
            m_data[static_cast<size_t>(e.nAction)] = e;
        }
    }
}

void CHisList::Clear()
{
    for (int i = 1; i <= kHisMaxAction; ++i) {
        if (m_data[static_cast<size_t>(i)].nAction > 0)
            --m_data[0].nOriginId;
        m_data[static_cast<size_t>(i)] = sHisEntry{};
    }
    m_data[0].nOriginId = 0;
}

void CHisList::SetAction(int action, int32_t originId, const SYSTEMTIME* time, BOOL isEnd)
{
    if (!IsAction(action))
        return;
    sHisEntry& e = m_data[static_cast<size_t>(action)];
    if (e.nAction == 0)
        ++m_data[0].nOriginId;
    e.nVersion = 1;
    e.nAction = action;
    e.nOriginId = originId;
    // A given time sets only the start or the end and leaves the other. Without one, both become
    // the current UTC time and isEnd has no effect.
    if (time) {
        (isEnd ? e.tEnd : e.tStart) = *time;
    } else {
        SYSTEMTIME now;
        GetSystemTime(&now);
        e.tStart = now;
        e.tEnd = now;
    }
}

void CHisList::SetUserAndComment(int action, LPCSTR user, LPCSTR comment)
{
    // Without a user nothing changes, not even the comment. A null comment keeps the existing one.
    if (!user || !IsAction(action))
        return;
    sHisEntry& e = m_data[static_cast<size_t>(action)];
    if (e.nAction == 0)
        ++m_data[0].nOriginId;
    e.nVersion = 1;
    e.nAction = action;
    CopyText(e.szUser, user);
    if (comment)
        CopyText(e.szComment, comment);
}

void CHisList::ClearAction(int action)
{
    if (!IsAction(action))
        return;
    sHisEntry& e = m_data[static_cast<size_t>(action)];
    if (e.nAction > 0)
        --m_data[0].nOriginId;
    e = sHisEntry{};
}

void CHisList::Store(const sHisEntry& entry)
{
    if (!IsAction(entry.nAction))
        return;
    // Counts without checking the slot, so the table must be cleared before a series of entries is
    // stored.
    ++m_data[0].nOriginId;
    m_data[static_cast<size_t>(entry.nAction)] = entry;
}

int CHisList::ReadFromFile(CDbFile& file)
{
    Clear();
    int32_t type = DB_BLOCK_HISTORY;
    if (!file.FindBlock(type)) {
        type = DB_BLOCK_HISTORY_OLD;
        if (!file.FindBlock(type))
            return 0;
    }
    sDbBlockHeader header;
    if (!file.ReadExact(header))
        AfxThrowFileException(CFileException::endOfFile, -1, file.GetFilePath());
    const ULONGLONG end = file.GetPosition() + static_cast<uint32_t>(header.nSize);
    while (file.GetPosition() < end) {
        if (type == DB_BLOCK_HISTORY) {
            sHisEntry e;
            if (!file.ReadExact(e))
                AfxThrowFileException(CFileException::endOfFile, -1, file.GetFilePath());
            Store(e);
        } else {
            BYTE old[kOldHisEntrySize];
            if (!file.ReadExact(old))
                AfxThrowFileException(CFileException::endOfFile, -1, file.GetFilePath());
            Store(ConvertOldEntry(old));
        }
    }
    return type;
}

int CHisList::WriteToFile(CDbFile& file)
{
    const ULONGLONG start = file.BeginBlock();
    for (const sHisEntry& e : m_data)
        file.Write(&e, sizeof e);
    file.EndBlock(start, file.GetPosition() - start, DB_BLOCK_HISTORY);
    return DB_BLOCK_HISTORY;
}

void CHisList::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD_PTR>(m_data.size()));
        for (const sHisEntry& e : m_data)
            ar.Write(&e, sizeof e);
        return;
    }
    // The list is fixed at 20 slots: a stream with another count is damaged.
    if (ar.ReadCount() != static_cast<DWORD_PTR>(kHisListSize))
        AfxThrowArchiveException(CArchiveException::badIndex);
    // Reads into a separate table, so a stream that ends early leaves the current list unchanged.
    std::vector<sHisEntry> read(kHisListSize);
    for (sHisEntry& e : read)
        if (ar.Read(&e, sizeof e) != sizeof e)
            AfxThrowArchiveException(CArchiveException::endOfFile);
    m_data = std::move(read);
}
