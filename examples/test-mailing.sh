#!/usr/bin/env bash
# Fills a new document in the running Quilmar Mailer and sends it in test
# mode: one message, to the sender, to look at before the real run.
#
#   examples/test-mailing.sh ACCOUNT [ATTACHMENT]
#
# ACCOUNT is the name of one of the program's account presets (the sender and
# the SMTP server come from it). QLM may name the qlm program to use.
set -euo pipefail

qlm=${QLM:-qlm}
account=${1:?usage: $0 ACCOUNT [ATTACHMENT]}
attachment=${2:-}

"$qlm" script NewDocument
"$qlm" script SelectAccount "$account"
"$qlm" script SetSubject "Le offerte di questo mese per [Nome]"
"$qlm" script SetBody $'Gentile [Nome] [Cognome],\n\nin allegato trova il listino aggiornato.\n\nCordiali saluti'
"$qlm" script SetFormat 0     # 0 testo, 1 testo e HTML, 2 HTML, 3 testo con stile
"$qlm" script SetPriority 2   # Normale

# A record: first name \ surname \ company \ addresses \ optional fields.
"$qlm" script ImportRecord 'Mario\Rossi\Rossi Srl\mario.rossi@example.org\Milano'
# Free text: names and addresses, separated by commas.
"$qlm" script AddRecipients 'Luisa Bianchi <luisa.bianchi@example.org>, Anna Verdi <anna.verdi@example.org>'

if [ -n "$attachment" ]; then
  # Relative paths would be taken from the program's folder: make it absolute.
  "$qlm" script AddAttachment "$(realpath -- "$attachment")"
fi

"$qlm" script SetTestMode 1
"$qlm" script Send 0
