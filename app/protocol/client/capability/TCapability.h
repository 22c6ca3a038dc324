// The fixed vocabulary of capability kinds. Each row has its position (the
// identifier the security database keeps rights under; 1 stands for every
// capability), its CAP_ name, and the daemon's capability number. Rows 2 to
// 4 are reserved: no name, no code, passed over by every lookup. The order
// is stored in every security database: rows are never inserted or moved.
// Built during static initialisation and read-only afterwards, so lookups
// need no lock.
#ifndef CV2APP_PROTOCOL_CLIENT_CAPABILITY_TCAPABILITY_H
#define CV2APP_PROTOCOL_CLIENT_CAPABILITY_TCAPABILITY_H

#include <string>

class TCapability {
public:
    struct TRow {
        int index;
        std::string name;
        int code;
    };

    static const int RowCount = 182;
    static const int WildcardIndex = 1;
    static const TRow Table[RowCount];

    // Not found: 0, the row of CAP_CODE_INVALID.
    static int GetIndexByCode(int code);
    static int GetIndexByName(const char *name);
    // The index must come from the table.
    static const char *GetNameByIndex(int index);

    // Not found: -999, the code of row 0.
    int GetCodeByName(const char *name) const;
    // Not found: null.
    const char *GetNameByCode(int code) const;
    // The index must come from the table.
    int GetCodeByIndex(int index) const;

    static bool IsReserved(int index);
};

#endif
