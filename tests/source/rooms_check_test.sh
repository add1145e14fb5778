#!/usr/bin/env bash
# The rooms check itself, against the real rooms table: each planted include that goes against the
# table is caught (the link reading the firmware room above all), and the includes the table allows pass.
#   rooms_check_test.sh CHECK DOC    CHECK is rooms_check.sh, DOC the docs/architecture.md to use
set -uo pipefail
check="${1:?usage: rooms_check_test.sh CHECK DOC}"
doc="${2:?usage: rooms_check_test.sh CHECK DOC}"
# shellcheck source=planted_cases.sh
source "$(dirname "$0")/planted_cases.sh"

# expected ("caught" or "passes"), file under the tree, its one line of code
cases=(
    "caught|src/link/ExchangeLibrary.h|#include \"firmware/TiTxt.h\""
    "caught|src/link/BslOperations.cpp|  #  include \"firmware/ImageCheck.h\""
    "caught|src/link/BslOperations.cpp|#include \"../firmware/TiTxt.h\""
    "caught|src/database/Products.cpp|#include \"link/Report.h\""
    "caught|src/connection/AutoConnection.cpp|#include \"app/Controller.h\""
    "caught|src/product/Panel.cpp|#include \"module/ModuleMachine.h\""
    "caught|src/platform/HidApi.cpp|#include \"link/Clock.h\""
    "caught|sim/Adapter.cpp|#include \"link/Report.h\""
    "caught|src/gadgets/Gadget.cpp|#include \"link/Report.h\""
    "passes|src/firmware/TiTxt.h|#include \"link/LoaderImage.h\""
    "passes|src/link/SimulatedInterfaceLibrary.h|#include \"sim/Bench.h\""
    "passes|src/app/Controller.cpp|#include \"firmware/FirmwareUpgrade.h\""
    "passes|src/app/Backends.cpp|#include \"sim/Bench.h\""
    "passes|src/module/Protection.cpp|#include \"product/PanelOperations.h\""
    "passes|src/platform/linux/HidApi.cpp|#include \"platform/HidApi.h\""
    "passes|src/link/Pump.cpp|#include <QThread>"
    "passes|sim/Bench.cpp|#include \"sim/Adapter.h\""
    "passes|sim/JsonFields.h|#include <nlohmann/json.hpp>"
)
run_planted_cases "$check" "$doc" docs/architecture.md
