#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Belarusian texts the project writes itself read as Belarusian should:
# quotations in «…», and none of the wordings a proofreading mended (calques,
# Russianisms, words that mean something else) comes back. Looked at: the
# Belarusian manual pages as man renders them, the menu entries and
# software-centre texts, and the programs' own messages in their sources:
# the layer's, the start-up texts both programs share, the hand-off's and
# each program's (the window descriptions, whose texts are the test's and
# launcher's own content, are left as they are).
#
#   belarusian-texts.sh SOURCE_DIR
set -uo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Wordings that were mended, each with what replaced it.
mended=(
    "пераклад радка"                 # перавод радка
    "Тэкст карацейшы"                # Тэкст, карацейшы за два сімвалы, …
    "кажа чаму"                      # паведамляе, чаму
    "кажа, чаму"
    "к таму часу"                    # на той час
    "выпадальным полі"               # выпадальным спісе
    "ў пачатку паказвае"             # пры запуску паказвае
    "абсалютныя папкі"               # папкі з абсалютным шляхам
    "адносная папка"
    "па названай прычыне"            # з названай прычыны
    "пасля яго акно"                 # пасля яго закрыцця акно
    "На абодва праграма"             # На абодва параметры праграма
    "пунктавы шрыфт"                 # шрыфт памерам 8 пунктаў
    "размечана акно"                 # якім напісаны тэксты акна
    "адной клавіятурай"              # адной толькі клавіятурай
    "чытання экрана"                 # праграма чытання з экрана
    "як для кожнай праграмы"         # як і для любой праграмы
    "сказ практыкуе"                 # правіла, на якое складзены гэты сказ
    "на якое гэты сказ,"
    "варта практыкаваць"             # у якім варта папрактыкавацца
    "правіла практыкуецца"
    "поле «Правільна»"               # сцяжок «Правільна»
    "праграма перадае яго праграме"  # набор перадаецца праграме
    "Правіла %1"                     # results are named "Вынік N"
    "скапіяваць"                     # скапіраваць
    "паведаміў «"                    # паведаміў: «
    "DISPLAY не зададзены"           # зменная DISPLAY не зададзена
    "чакае, да адной"                # чакае да адной хвіліны
    "як карыстальніку, у якога"      # калі XAUTHORITY не называе…
    "са спіса "                      # са спісу (not «са спісам»)
)

# The folders whose sources hold the programs' messages; handoff/ holds the
# shared hand-off where the tree has it.
source_folders=()
for folder in vcl startup-texts handoff set-launcher punctuation-test; do
    [ -d "$source/$folder" ] && source_folders+=("$source/$folder")
done

# Plain text of everything looked at, one file per source, named for it.
for page in "$source"/packaging/man/be/*.1; do
    LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$page" 2>/dev/null \
        | sed 's/  */ /g' >"$work/man-be-$(basename "$page").txt"
done
for file in "$source"/packaging/*.metainfo.xml.in "$source"/packaging/*.desktop; do
    # Element text only: attribute values are quoted with straight quotes.
    sed 's/<[^>]*>//g' "$file" >"$work/$(basename "$file").txt"
done
while IFS= read -r -d '' file; do
    name=${file#"$source"/}
    grep -P '[\x{0400}-\x{04FF}]' "$file" >"$work/${name//\//_}.txt"
done < <(find "${source_folders[@]}" -path '*/tests' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0)

failed=0
for text in "$work"/*.txt; do
    name=$(basename "$text" .txt)
    for phrase in "${mended[@]}"; do
        if grep -qF -- "$phrase" "$text"; then
            echo "FAIL: $name: «$phrase» is back"
            failed=1
        fi
    done
    # Quotation marks other than «…»: straight, English and German low ones
    # in the texts; in the sources, where straight quotes delimit the
    # strings, the escaped ones (\") and the others.
    if [[ $name == *_*.cpp || $name == *_*.h ]]; then
        pattern='\\"|[“”„]'
    else
        pattern='["“”„]'
    fi
    if grep -nP -- "$pattern" "$text" >"$work/quotes"; then
        echo "FAIL: $name: quotation marks other than «…»:"
        sed 's/^/    /' "$work/quotes"
        failed=1
    fi
done
# The teachers' guide, and the pages made from it to print, keep the mended
# wordings too; the guide's table quotes the test's sentences as the program
# shows them, straight quotes and all, so its quotation marks are not looked
# at.
for guide in "$source"/docs/be/*.html "$source"/docs/be/*.html.in; do
    [ -f "$guide" ] || continue
    for phrase in "${mended[@]}"; do
        if sed 's/<[^>]*>//g' "$guide" | grep -qF -- "$phrase"; then
            echo "FAIL: $(basename "$guide"): «$phrase» is back"
            failed=1
        fi
    done
done
[ $failed -eq 0 ] && echo "ok: $(find "$work" -maxdepth 1 -name '*.txt' | wc -l) texts"
exit $failed
