// A definition list that owns the records it is given and frees them, for
// the tests of the lists.
#pragma once

#include <initializer_list>

template <class List, class Record> struct OwnedList : List {
    OwnedList() = default;
    OwnedList(std::initializer_list<Record> records)
    {
        for (const Record& r : records)
            this->AddTail(new Record(r));
    }
    ~OwnedList() override { this->DeleteAll(); }
};
