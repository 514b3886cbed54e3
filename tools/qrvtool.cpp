// Converts the profile catalogue between its readable source (an INI file of plain profile strings)
// and the enciphered form the program reads (Lumavid.qrv).
//
//   qrvtool encode SRC DST   readable SRC to enciphered DST (every item is checked first)
//   qrvtool decode SRC DST   enciphered SRC to readable DST

#include "core/profiles/ProfileCatalogue.h"
#include "core/profiles/ProfileScrambler.h"
#include "core/settings/IniFile.h"

#include <cstring>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[1], "encode") != 0 && std::strcmp(argv[1], "decode") != 0)) {
        std::cerr << "usage: qrvtool encode|decode SRC DST\n";
        return 2;
    }
    try {
        if (std::strcmp(argv[1], "encode") == 0)
            lumavid::EncodeCatalogueFile(argv[2], argv[3]);
        else
            lumavid::DecodeCatalogueFile(argv[2], argv[3]);
    } catch (const std::exception& e) {
        std::cerr << "qrvtool: " << argv[2] << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
