#!/usr/bin/env bash
# Fails on an include that goes the wrong way between the layers of src/.
#
# Each folder below may include only the folders its line names (as path prefixes below
# src/; "core/services/gst_tax_calculator" also covers gst_tax_calculator_*.h); the
# longest folder that contains a file decides. A screen area
# (src/features/<area>, src/more/presentation) may always include its own area.
# Usage: scripts/check-includes.sh [root]   (default: the checkout this script is in)
set -euo pipefail

root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"

# folder                        may include
rules='
app                             app features more core libs
windows_host                    windows_host app core/platform
core/models                     core/models core/utils core/config core/services/gst_tax_calculator
core/utils                      core/models core/utils core/config core/services/gst_tax_calculator
core/config                     core/models core/utils core/config
core/services/gst_tax_calculator core/models core/utils core/config core/services/gst_tax_calculator
core/platform                   core/platform core/models core/utils core/config
core/platform/gui               core
core/database/sqlite            core/database/sqlite core/utils
core/database                   core/database core/platform core/models core/utils core/config core/services/gst_tax_calculator
core/zip                        core/zip core/utils core/platform
core/net                        core/net core/utils core/config core/platform
core/presentation               core libs/pdf_kit
core/theme                      core/theme core/config
core/services                   core libs/pdf_kit
core/services/ai                core/services/ai core/services/document core/net core/models core/utils core/config core/platform
core/services/ai/advisor        core/services/ai core/database core/models core/utils core/config core/platform
core/services/document          core/services/document core/models core/utils core/config core/platform core/zip libs/legacy_xls libs/office_formats
libs/legacy_xls                 libs/legacy_xls
libs/office_formats             libs/office_formats core/zip
libs/pdf_kit                    libs/pdf_kit core/utils
more/data                       more/data more/domain core/database/sqlite core/platform core/zip core/utils core/models core/config libs/legacy_xls libs/office_formats
more/domain                     more/domain core/utils core/models core/config
more/presentation               core more/data/legal_content_data
more/presentation/pages/migration core more/data more/domain
features/reports/services       core/database core/utils core/models core/config core/platform core/zip
features/reports/data           core/database core/utils core/models core/config core/platform core/zip
features/backup/data            core/database core/platform core/utils core/zip core/models core/config core/net
features/backup/presentation    core features/inventory/presentation/bloc features/billing/presentation/bloc features/parties/presentation/bloc features/dashboard/presentation/bloc
features/inventory/presentation/bloc core/database core/models core/utils core/config core/platform
features/inventory/domain       core features/inventory libs/pdf_kit
features/billing/domain         core/models core/utils core/config core/platform core/services/gst_tax_calculator
features/billing/presentation/bloc core/database core/models core/utils core/config core/platform features/inventory/presentation/bloc core/net
features/billing/presentation   core features/inventory/presentation/bloc features/parties/presentation/bloc
features/parties/presentation/bloc core/database core/models core/utils core/config core/platform features/inventory/presentation/bloc
features/parties/domain         core/models core/utils core/config core/platform
features/parties/data           core/database core/models core/utils core/config core/platform
features/parties/presentation   core features/billing/presentation/bloc features/inventory/presentation/bloc
features/compliance/domain      core/database core/models core/utils core/config core/platform features/reports/services
features/compliance/presentation core features/reports/services
features/reports/presentation   core features/reports features/compliance features/parties/presentation/bloc
features/invoices/domain        core/models core/utils core/config core/theme/invoice_accents
features/invoices/presentation  core features/billing/presentation/bloc features/parties/presentation/bloc
features/item_editor/domain     core/models core/utils core/config core/services/store_adaptive_config core/net core/services/ai core/services/document
features/smart_review/domain    core/models core/utils core/config core/platform core/net
features/smart_review/data      core/database core/models core/utils core/config core/platform core/net core/services/barcode features/inventory/presentation/bloc features/parties/presentation/bloc
features/profile                core features/parties/domain
features                        core
'

cd "$root"
find src -name '*.cpp' -o -name '*.h' | sort | xargs grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' |
  awk -v rules="$rules" '
    BEGIN {
      n = split(rules, lines, "\n")
      for (i = 1; i <= n; i++) {
        if (split(lines[i], words, " ") < 2) continue
        allowed[words[1]] = ""
        for (j = 2; j in words; j++) allowed[words[1]] = allowed[words[1]] " " words[j]
      }
      layers["app"]; layers["core"]; layers["features"]; layers["more"]; layers["libs"]; layers["windows_host"]
      bad = 0
    }
    {
      # file:line:#include "path"
      split($0, parts, ":")
      file = parts[1]; line = parts[2]
      match($0, /"[^"]*"/)
      target = substr($0, RSTART + 1, RLENGTH - 2)
      split(target, first, "/")
      if (!(first[1] in layers) || index(target, "/") == 0) next   # a file beside it, or a library
      folder = file; sub(/^src\//, "", folder); sub(/\/[^\/]*$/, "", folder)
      # The longest folder with a rule that contains this file.
      rule = ""
      for (f in allowed)
        if ((folder == f || index(folder, f "/") == 1) && length(f) > length(rule)) rule = f
      if (rule == "") { printf "%s:%s: no include rule for folder %s\n", file, line, folder; bad = 1; next }
      list = allowed[rule]
      # A screen area may include itself.
      split(folder, c, "/")
      if (c[1] == "features" && c[2] != "") list = list " features/" c[2]
      if (c[1] == "more" && c[2] == "presentation") list = list " more/presentation"
      ok = 0
      m = split(list, prefixes, " ")
      for (k = 1; k <= m; k++)
        if (index(target, prefixes[k] "/") == 1 || index(target, prefixes[k] ".") == 1 || index(target, prefixes[k] "_") == 1) ok = 1
      if (!ok) { printf "%s:%s: %s may not include \"%s\" (allowed:%s)\n", file, line, folder, target, list; bad = 1 }
    }
    END { exit bad }'
echo "check-includes: every include follows the layers"
