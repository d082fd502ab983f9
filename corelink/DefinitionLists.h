// The project definition lists a driver holds, as the driver framework sees
// them. The lists themselves belong to the definitions library, which is
// built on top of this one; it implements this interface and a driver hands
// the framework an instance when it is constructed.
#pragma once

class CIpcBuffer;

class IDefinitionLists {
public:
    virtual ~IDefinitionLists() = default;

    // Frees every record of every list.
    virtual void DeleteAll() = 0;

    // Appends the lists of the settings buffer (observations from block 4,
    // nodes from block 5, the header list from block 23, systems from block
    // 19). The caller holds the buffer's lock; a block the buffer does not
    // hold leaves its list empty.
    virtual void ReadFromSettings(CIpcBuffer& settings) = 0;
};
