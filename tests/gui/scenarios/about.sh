# The About box: product name, version and copyright from the program's own
# version information, the two support links, OK closes it. A url.dat in the
# current folder replaces the links; a value whose check number is wrong
# falls back to its built-in default, the other value is still taken.
about=バージョン情報
default_url=http://kovira.example.jp/support/
default_mail=support@kovira.example.jp

# The check number that guards a url.dat value (ASCII values here): the
# length plus the sum of the bytes, times 40503, modulo 999983.
check_number() {
  local s=$1 sum=0 i c
  for ((i = 0; i < ${#s}; i++)); do
    printf -v c '%d' "'${s:i:1}"
    sum=$((sum + c))
  done
  echo $(((${#s} + sum) * 40503 % 999983))
}

# about_shows URL MAIL: starts the program, opens the About box, checks its
# texts, closes it with OK and ends the program.
about_shows() {
  kv_start
  kv_drv wait-main
  kv_drv menu "$(kv_id IDM_ABOUT1)"
  kv_expect "caption" "$about" "$(kv_drv wait-window "$about")"
  kv_expect "About box texts" "Kovira
Version 1.1.0
Copyright (C) 2026 Kovira project
Support Page :
$1
E-Mail :
$2
OK" "$(for id in IDC_PRODUCTNAME IDC_VERSION IDC_COPYRIGHT IDC_ABOUT_LABEL1 IDC_HTLABEL1 IDC_ABOUT_LABEL2 \
    IDC_HTLABEL2; do kv_drv get-text "$(kv_id $id)"; done; kv_drv get-text 1)"
  kv_drv press 1
  kv_drv wait-no-window "$about"
  kv_expect "window state after OK" "shown" "$(kv_drv main-state)"
  kv_drv menu "$(kv_id IDM_N1)"
  kv_expect_exit 0
}

about_shows "$default_url" "$default_mail"

url=http://www.example.org/kovira-help/
mail=help@example.org
printf '%s\r\n' "$url" "$(check_number "$url")" "$mail" "$(check_number "$mail")" >"$KV_CWD/url.dat"
about_shows "$url" "$mail"

printf '%s\r\n' "$url" "$(($(check_number "$url") + 1))" "$mail" "$(check_number "$mail")" >"$KV_CWD/url.dat"
about_shows "$default_url" "$mail"
