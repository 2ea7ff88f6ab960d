<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>TMessageListModel</name>
    <message>
        <source>no sender</source>
        <translation>kein Absender</translation>
    </message>
    <message>
        <source>no subject</source>
        <translation>kein Betreff</translation>
    </message>
    <message>
        <source>no warning</source>
        <translation>keine Warnung</translation>
    </message>
    <message>
        <source>Space checks the message for Delete; Enter opens it</source>
        <translation>Leertaste markiert die Nachricht zum Löschen; Eingabe öffnet sie</translation>
    </message>
    <message>
        <source>, with a warning</source>
        <translation>, mit einer Warnung</translation>
    </message>
    <message>
        <source>Account</source>
        <translation>Konto</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nr.</translation>
    </message>
    <message>
        <source>From</source>
        <translation>Von</translation>
    </message>
    <message>
        <source>Subject</source>
        <translation>Betreff</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
</context>
<context>
    <name>TTrayIntegration</name>
    <message>
        <source>Shows the window, receives headers or ends Skywren</source>
        <translation>Zeigt das Fenster, ruft Kopfzeilen ab oder beendet Skywren</translation>
    </message>
    <message>
        <source>&amp;Show</source>
        <translation>&amp;Anzeigen</translation>
    </message>
    <message>
        <source>&amp;Receive</source>
        <translation>Ab&amp;rufen</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
</context>
<context>
    <name>TfrmMain</name>
    <message>
        <source>Select a message to see its first lines here.</source>
        <translation>Wählen Sie eine Nachricht, um hier ihre ersten Zeilen zu sehen.</translation>
    </message>
    <message>
        <source>&amp;Receive</source>
        <translation>&amp;Abrufen</translation>
    </message>
    <message>
        <source>Receive headers</source>
        <translation>Kopfzeilen abrufen</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Löschen</translation>
    </message>
    <message>
        <source>Delete selected messages</source>
        <translation>Markierte Nachrichten löschen</translation>
    </message>
    <message>
        <source>&amp;Settings</source>
        <translation>&amp;Optionen</translation>
    </message>
    <message>
        <source>Display Settings window</source>
        <translation>Die Einstellungen anzeigen</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>&amp;Info</translation>
    </message>
    <message>
        <source>Display About window</source>
        <translation>Die Info zu Skywren anzeigen</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>Quit the application</source>
        <translation>Das Programm beenden</translation>
    </message>
    <message>
        <source>Right-Click to display popup menu</source>
        <translation>Rechtsklick zeigt das Kontextmenü</translation>
    </message>
    <message>
        <source>The first lines of the selected message, without downloading it</source>
        <translation>Die ersten Zeilen der gewählten Nachricht, ohne sie herunterzuladen</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Unsubscribe...</source>
        <translation>Abbestellen...</translation>
    </message>
    <message>
        <source>Show preview</source>
        <translation>Vorschau anzeigen</translation>
    </message>
    <message>
        <source>Show summary window</source>
        <translation>Protokollfenster anzeigen</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>Ausblenden</translation>
    </message>
    <message>
        <source>Commands</source>
        <translation>Befehle</translation>
    </message>
    <message>
        <source>Waiting messages</source>
        <translation>Wartende Nachrichten</translation>
    </message>
    <message>
        <source>Each row: sender, subject, size, account. Space checks a message for Delete, Enter opens it, Shift+F10 shows the list&apos;s menu.</source>
        <translation>Jede Zeile: Absender, Betreff, Größe, Konto. Die Leertaste markiert eine Nachricht zum Löschen, Eingabe öffnet sie, Umschalt+F10 zeigt das Menü der Liste.</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Message list menu</source>
        <translation>Menü der Nachrichtenliste</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Unsubscribe by mail only: %1</source>
        <translation>Abbestellen nur per Mail: %1</translation>
    </message>
    <message>
        <source>Unsubscribe on the list&apos;s web page only</source>
        <translation>Abbestellen nur auf der Webseite der Liste</translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation>Verbinde...</translation>
    </message>
    <message>
        <source>No message selected.</source>
        <translation>Keine Nachricht markiert.</translation>
    </message>
    <message numerus="yes">
        <source>%n message(s) selected.<byte value="xd"/>
Confirm deletion ?</source>
        <translation>
            <numerusform>%n Nachricht markiert.<byte value="xd"/>
Wirklich löschen?</numerusform>
            <numerusform>%n Nachrichten markiert.<byte value="xd"/>
Wirklich löschen?</numerusform>
        </translation>
    </message>
    <message>
        <source>Refreshing...</source>
        <translation>Aktualisiere...</translation>
    </message>
    <message>
        <source>Opening Mail message...</source>
        <translation>Öffne die Nachricht...</translation>
    </message>
    <message>
        <source>Nothing was sent: the list&apos;s unsubscribe address cannot be used (%1).</source>
        <translation>Nichts wurde gesendet: Die Abbestelladresse der Liste ist nicht verwendbar (%1).</translation>
    </message>
    <message>
        <source>the list of the message &quot;%1&quot;</source>
        <translation>der Liste der Nachricht „%1“</translation>
    </message>
    <message>
        <source>Unsubscribe from %1?<byte value="xd"/>
One request goes to %2; nothing about you is sent with it.</source>
        <translation>Von %1 abmelden?<byte value="xd"/>
Eine Anfrage geht an %2; nichts über Sie wird mitgesendet.</translation>
    </message>
    <message>
        <source>Unsubscribing from %1 at %2</source>
        <translation>Abmeldung von %1 bei %2</translation>
    </message>
    <message>
        <source>Unsubscribed: the host accepted the request.</source>
        <translation>Abgemeldet: Der Server hat die Anfrage angenommen.</translation>
    </message>
    <message>
        <source>Not unsubscribed: the host refused the request.</source>
        <translation>Nicht abgemeldet: Der Server hat die Anfrage abgelehnt.</translation>
    </message>
    <message>
        <source>Not unsubscribed: the request did not reach the host, or it gave no answer.</source>
        <translation>Nicht abgemeldet: Die Anfrage hat den Server nicht erreicht, oder er hat nicht geantwortet.</translation>
    </message>
    <message>
        <source>Loading the first lines of message %1 of %2...</source>
        <translation>Lade die ersten Zeilen von Nachricht %1 von %2...</translation>
    </message>
    <message>
        <source>Refreshing mail list.</source>
        <translation>Aktualisiere die Nachrichtenliste.</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Anzeigen</translation>
    </message>
    <message>
        <source>Error opening Settings form</source>
        <translation>Fehler beim Öffnen der Einstellungen</translation>
    </message>
</context>
<context>
    <name>TfrmPassword</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>TfrmSettings</name>
    <message>
        <source>No</source>
        <translation>Nie</translation>
    </message>
    <message>
        <source>Every 10 minutes</source>
        <translation>Alle 10 Minuten</translation>
    </message>
    <message>
        <source>Every 15 minutes</source>
        <translation>Alle 15 Minuten</translation>
    </message>
    <message>
        <source>Every 30 minutes</source>
        <translation>Alle 30 Minuten</translation>
    </message>
    <message>
        <source>Every 45 minutes</source>
        <translation>Alle 45 Minuten</translation>
    </message>
    <message>
        <source>Every 1 hour</source>
        <translation>Jede Stunde</translation>
    </message>
    <message>
        <source>Every 2 hours</source>
        <translation>Alle 2 Stunden</translation>
    </message>
    <message>
        <source>Every 3 hours</source>
        <translation>Alle 3 Stunden</translation>
    </message>
    <message>
        <source>Every 4 hours</source>
        <translation>Alle 4 Stunden</translation>
    </message>
    <message>
        <source>Every 5 hours</source>
        <translation>Alle 5 Stunden</translation>
    </message>
    <message>
        <source>Every 6 hours</source>
        <translation>Alle 6 Stunden</translation>
    </message>
    <message>
        <source>Automatic: TLS on port 995, elsewhere STLS when the server offers it. TLS: TLS from the first byte, on any port. STLS: STLS, or the account fails. None: plain text.</source>
        <translation>Automatic: TLS auf Port 995, sonst STLS, wenn der Server es anbietet. TLS: TLS ab dem ersten Byte, auf jedem Port. STLS: STLS, sonst schlägt das Konto fehl. None: Klartext.</translation>
    </message>
    <message>
        <source>%1, row %2</source>
        <translation>%1, Zeile %2</translation>
    </message>
    <message>
        <source>, empty</source>
        <translation>, leer</translation>
    </message>
    <message>
        <source>Accounts Settings</source>
        <translation>Konteneinstellungen</translation>
    </message>
    <message>
        <source>Password protected.</source>
        <translation>Passwortschutz</translation>
    </message>
    <message>
        <source>Keep passwords in the desktop&apos;s keyring</source>
        <translation>Passwörter im Schlüsselbund des Desktops</translation>
    </message>
    <message>
        <source>none: the password above, or from the keyring</source>
        <translation>keiner: Passwort oben oder Schlüsselbund</translation>
    </message>
    <message>
        <source>A command whose first line of output is the row&apos;s password (for example: pass show mail/me); it runs at each log-in.</source>
        <translation>Ein Befehl, dessen erste Ausgabezeile das Passwort der Zeile ist (zum Beispiel: pass show mail/me); er läuft bei jeder Anmeldung.</translation>
    </message>
    <message>
        <source>Start at log-in</source>
        <translation>Autostart</translation>
    </message>
    <message>
        <source>Starts Skywren minimised when you log in, with this accounts file</source>
        <translation>Startet Skywren minimiert, wenn Sie sich anmelden, mit dieser Kontendatei</translation>
    </message>
    <message>
        <source>Auto-Check :</source>
        <translation>Auto-Abruf :</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>Abbre&amp;chen</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Sichern</translation>
    </message>
    <message>
        <source>Sign &amp;in...</source>
        <translation>A&amp;nmelden...</translation>
    </message>
    <message>
        <source>Signs the selected account in with its provider (OAuth 2.0) in the browser.</source>
        <translation>Meldet das gewählte Konto im Browser bei seinem Anbieter an (OAuth 2.0).</translation>
    </message>
    <message>
        <source>&amp;Password protected.</source>
        <translation>&amp;Passwortschutz</translation>
    </message>
    <message>
        <source>&amp;Keep passwords in the desktop&apos;s keyring</source>
        <translation>Passwörter im Schlüsselbund des &amp;Desktops</translation>
    </message>
    <message>
        <source>Start at &amp;log-in</source>
        <translation>Au&amp;tostart</translation>
    </message>
    <message>
        <source>&amp;Auto-Check :</source>
        <translation>&amp;Auto-Abruf :</translation>
    </message>
    <message>
        <source>Accounts</source>
        <translation>Konten</translation>
    </message>
    <message>
        <source>One account a row: address, account, password, server, port and security. Tab moves from cell to cell; Ctrl+Tab leaves the grid.</source>
        <translation>Ein Konto je Zeile: Adresse, Konto, Passwort, Server, Port und Sicherheit. Tab wechselt von Zelle zu Zelle; Strg+Tab verlässt die Tabelle.</translation>
    </message>
    <message>
        <source>Password, row %1</source>
        <translation>Passwort, Zeile %1</translation>
    </message>
    <message>
        <source>Asks for a password at every start of Skywren</source>
        <translation>Fragt bei jedem Start von Skywren nach einem Passwort</translation>
    </message>
    <message>
        <source>Auto-Check</source>
        <translation>Auto-Abruf</translation>
    </message>
    <message>
        <source>How often the mail is checked without being asked</source>
        <translation>Wie oft die Post ohne Aufforderung abgerufen wird</translation>
    </message>
    <message>
        <source>Closes the window without saving</source>
        <translation>Schließt das Fenster ohne zu speichern</translation>
    </message>
    <message>
        <source>Saves the accounts and the settings, and closes the window</source>
        <translation>Speichert die Konten und die Einstellungen und schließt das Fenster</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>Account</source>
        <translation>Konto</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Server</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Security</source>
        <translation>Sicherheit</translation>
    </message>
    <message>
        <source>The account&apos;s e-mail address, at most 30 bytes; the list names the account by it</source>
        <translation>Die E-Mail-Adresse des Kontos, höchstens 30 Bytes; die Liste nennt das Konto danach</translation>
    </message>
    <message>
        <source>The user name on the POP3 server, at most 40 bytes</source>
        <translation>Der Benutzername auf dem POP3-Server, höchstens 40 Bytes</translation>
    </message>
    <message>
        <source>The password on the POP3 server, at most 40 bytes, shown as stars</source>
        <translation>Das Passwort auf dem POP3-Server, höchstens 40 Bytes, als Sternchen gezeigt</translation>
    </message>
    <message>
        <source>The POP3 server&apos;s name or address, at most 40 bytes, without blanks</source>
        <translation>Name oder Adresse des POP3-Servers, höchstens 40 Bytes, ohne Leerzeichen</translation>
    </message>
    <message>
        <source>The POP3 server&apos;s port, 1 to 65535: usually 110, or 995 for TLS</source>
        <translation>Der Port des POP3-Servers, 1 bis 65535: meist 110, oder 995 für TLS</translation>
    </message>
    <message>
        <source>Stop sign-&amp;in</source>
        <translation>St&amp;opp</translation>
    </message>
    <message>
        <source>No browser could be opened. To sign in, open this address in one:</source>
        <translation>Es konnte kein Browser geöffnet werden. Öffnen Sie zum Anmelden diese Adresse in einem:</translation>
    </message>
    <message>
        <source>%1 is signed in.</source>
        <translation>%1 ist angemeldet.</translation>
    </message>
    <message>
        <source>The sign-in of %1 failed: %2</source>
        <translation>Die Anmeldung von %1 ist fehlgeschlagen: %2</translation>
    </message>
    <message>
        <source>The sign-in of %1 worked, but the desktop&apos;s keyring cannot keep it: %2</source>
        <translation>Die Anmeldung von %1 hat geklappt, aber der Schlüsselbund des Desktops kann sie nicht aufbewahren: %2</translation>
    </message>
    <message>
        <source>The sign-in of %1 worked, but it could not be kept: %2</source>
        <translation>Die Anmeldung von %1 hat geklappt, konnte aber nicht aufbewahrt werden: %2</translation>
    </message>
    <message>
        <source>Password co&amp;mmand, row %1:</source>
        <translation>Passwort&amp;befehl, Zeile %1:</translation>
    </message>
    <message>
        <source>Password co&amp;mmand:</source>
        <translation>Passwort&amp;befehl:</translation>
    </message>
    <message>
        <source>none: the account signs in with OAuth (Sign in...)</source>
        <translation>keiner: Anmeldung mit OAuth (Anmelden...)</translation>
    </message>
    <message>
        <source>The password commands could not be saved:</source>
        <translation>Die Passwortbefehle konnten nicht gespeichert werden:</translation>
    </message>
    <message>
        <source>Enter a password</source>
        <translation>Geben Sie ein Passwort ein</translation>
    </message>
    <message>
        <source>Verify your password</source>
        <translation>Bestätigen Sie Ihr Passwort</translation>
    </message>
    <message>
        <source>Passwords don&apos;t match.</source>
        <translation>Die Passwörter stimmen nicht überein.</translation>
    </message>
    <message>
        <source>Error at line </source>
        <translation>Fehler in Zeile </translation>
    </message>
    <message>
        <source>Line %1 has no account: the mail check stops there and does not reach line %2 and the lines after it.<byte value="xd"/>
Save anyway?</source>
        <translation>Zeile %1 enthält kein Konto: Der Abruf endet dort und erreicht Zeile %2 und die folgenden nicht.<byte value="xd"/>
Trotzdem speichern?</translation>
    </message>
    <message>
        <source>The passwords could not be kept in the desktop&apos;s keyring:</source>
        <translation>Die Passwörter konnten nicht im Schlüsselbund des Desktops aufbewahrt werden:</translation>
    </message>
    <message>
        <source>The passwords could not be taken from the desktop&apos;s keyring:</source>
        <translation>Die Passwörter konnten nicht aus dem Schlüsselbund des Desktops geholt werden:</translation>
    </message>
    <message>
        <source>Nothing was saved.</source>
        <translation>Es wurde nichts gespeichert.</translation>
    </message>
    <message>
        <source>Error at line %1: the security is Automatic, TLS, STLS or None</source>
        <translation>Fehler in Zeile %1: Die Sicherheit ist Automatic, TLS, STLS oder None</translation>
    </message>
    <message>
        <source>The security of the accounts could not be stored:</source>
        <translation>Die Sicherheit der Konten konnte nicht gespeichert werden:</translation>
    </message>
    <message>
        <source>The sign-in settings of the accounts could not be stored:</source>
        <translation>Die Anmeldeeinstellungen der Konten konnten nicht gespeichert werden:</translation>
    </message>
</context>
<context>
    <name>TfrmSummary</name>
    <message>
        <source>Summary Window</source>
        <translation>Protokoll</translation>
    </message>
    <message>
        <source>&amp;Stop</source>
        <translation>&amp;Stopp</translation>
    </message>
    <message>
        <source>&amp;Hide</source>
        <translation>&amp;Ausblenden</translation>
    </message>
    <message>
        <source>Summary log</source>
        <translation>Protokoll</translation>
    </message>
    <message>
        <source>What the mail operations did, one line per step</source>
        <translation>Was die Abrufe taten, eine Zeile je Schritt</translation>
    </message>
    <message>
        <source>Breaks off the operation in progress</source>
        <translation>Bricht den laufenden Vorgang ab</translation>
    </message>
    <message>
        <source>Hides this window; the operation goes on</source>
        <translation>Blendet dieses Fenster aus; der Vorgang läuft weiter</translation>
    </message>
</context>
<context>
    <name>accounts</name>
    <message>
        <source>the address is empty</source>
        <translation>die Adresse ist leer</translation>
    </message>
    <message>
        <source>the address is longer than %1 bytes</source>
        <translation>die Adresse ist länger als %1 Bytes</translation>
    </message>
    <message>
        <source>the address holds a control character</source>
        <translation>die Adresse enthält ein Steuerzeichen</translation>
    </message>
    <message>
        <source>the user name is empty</source>
        <translation>der Benutzername ist leer</translation>
    </message>
    <message>
        <source>the user name is longer than %1 bytes</source>
        <translation>der Benutzername ist länger als %1 Bytes</translation>
    </message>
    <message>
        <source>the user name holds a control character</source>
        <translation>der Benutzername enthält ein Steuerzeichen</translation>
    </message>
    <message>
        <source>the server is empty</source>
        <translation>der Server ist leer</translation>
    </message>
    <message>
        <source>the server is longer than %1 bytes</source>
        <translation>der Server ist länger als %1 Bytes</translation>
    </message>
    <message>
        <source>the server holds a control character</source>
        <translation>der Server enthält ein Steuerzeichen</translation>
    </message>
    <message>
        <source>the server holds a space</source>
        <translation>der Server enthält ein Leerzeichen</translation>
    </message>
    <message>
        <source>the password is empty</source>
        <translation>das Passwort ist leer</translation>
    </message>
    <message>
        <source>the password is longer than %1 bytes</source>
        <translation>das Passwort ist länger als %1 Bytes</translation>
    </message>
    <message>
        <source>the password holds a line end or a NUL byte</source>
        <translation>das Passwort enthält ein Zeilenende oder ein NUL-Byte</translation>
    </message>
    <message>
        <source>Skywren keeps the accounts in %1, a binary file: enter them under Settings or with &quot;skywren-cli accounts add&quot;, not in an editor.</source>
        <translation>Skywren bewahrt die Konten in %1 auf, einer Binärdatei: Tragen Sie sie in den Einstellungen oder mit „skywren-cli accounts add“ ein, nicht in einem Editor.</translation>
    </message>
</context>
<context>
    <name>check</name>
    <message>
        <source>Mailbox in use by another client; it is tried again at the next check.</source>
        <translation>Das Postfach wird von einem anderen Programm benutzt; der nächste Abruf versucht es wieder.</translation>
    </message>
    <message>
        <source>The server asks to wait before logging in again; it is tried again at the next check.</source>
        <translation>Der Server bittet, vor der nächsten Anmeldung zu warten; der nächste Abruf versucht es wieder.</translation>
    </message>
    <message>
        <source>The server has a temporary problem; it is tried again at the next check.</source>
        <translation>Der Server hat ein vorübergehendes Problem; der nächste Abruf versucht es wieder.</translation>
    </message>
    <message>
        <source>The server has a lasting problem; its administrator can tell more.</source>
        <translation>Der Server hat ein dauerhaftes Problem; sein Administrator weiß mehr.</translation>
    </message>
    <message>
        <source>Authentification failed, Check you password.</source>
        <translation>Anmeldung fehlgeschlagen, prüfen Sie Ihr Passwort.</translation>
    </message>
    <message>
        <source>Warning: password sent unencrypted to %1</source>
        <translation>Warnung: Passwort unverschlüsselt an %1 gesendet</translation>
    </message>
    <message>
        <source>Invalid Host.</source>
        <translation>Ungültiger Server.</translation>
    </message>
    <message>
        <source>Connection Failed.</source>
        <translation>Verbindung fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Operation failed.</source>
        <translation>Vorgang fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Connecting to: %1</source>
        <translation>Verbinde mit: %1</translation>
    </message>
    <message>
        <source>No Messages.</source>
        <translation>Keine Nachrichten.</translation>
    </message>
    <message>
        <source>Finished.</source>
        <translation>Fertig.</translation>
    </message>
    <message>
        <source>The server did not accept the log-out:</source>
        <translation>Der Server hat die Abmeldung nicht angenommen:</translation>
    </message>
    <message>
        <source>Error Connecting to </source>
        <translation>Fehler beim Verbinden mit </translation>
    </message>
    <message>
        <source>Reason: </source>
        <translation>Grund: </translation>
    </message>
    <message>
        <source>The machine slept during this check; the account is checked again shortly.</source>
        <translation>Der Rechner schlief während dieses Abrufs; das Konto wird gleich noch einmal abgerufen.</translation>
    </message>
    <message>
        <source>The state of %1 was not recorded: %2</source>
        <translation>Der Zustand von %1 wurde nicht festgehalten: %2</translation>
    </message>
    <message numerus="yes">
        <source>%n message(s) of the last check kept, not refreshed; next log-in allowed at %1</source>
        <translation>
            <numerusform>%n Nachricht des letzten Abrufs behalten, nicht aktualisiert; nächste Anmeldung erlaubt um %1</numerusform>
            <numerusform>%n Nachrichten des letzten Abrufs behalten, nicht aktualisiert; nächste Anmeldung erlaubt um %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n message(s) of the last check kept, not refreshed; it is tried again at the next check</source>
        <translation>
            <numerusform>%n Nachricht des letzten Abrufs behalten, nicht aktualisiert; der nächste Abruf versucht es wieder</numerusform>
            <numerusform>%n Nachrichten des letzten Abrufs behalten, nicht aktualisiert; der nächste Abruf versucht es wieder</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>No answer from the server within %n second(s)</source>
        <translation>
            <numerusform>Keine Antwort vom Server innerhalb von %n Sekunde</numerusform>
            <numerusform>Keine Antwort vom Server innerhalb von %n Sekunden</numerusform>
        </translation>
    </message>
    <message>
        <source>next log-in allowed at %1</source>
        <translation>nächste Anmeldung erlaubt um %1</translation>
    </message>
    <message>
        <source>Warning: access token sent unencrypted to %1</source>
        <translation>Warnung: Zugriffstoken unverschlüsselt an %1 gesendet</translation>
    </message>
</context>
<context>
    <name>cli</name>
    <message>
        <source>cannot read %1</source>
        <translation>kann %1 nicht lesen</translation>
    </message>
    <message>
        <source>the access password of %1 was changed meanwhile; nothing was changed</source>
        <translation>das Zugangspasswort von %1 wurde inzwischen geändert; nichts wurde geändert</translation>
    </message>
    <message>
        <source>no accounts file at %1</source>
        <translation>keine Kontendatei unter %1</translation>
    </message>
    <message>
        <source>slot %1 is empty: the check stops there and does not reach the accounts below it</source>
        <translation>Platz %1 ist leer: der Abruf endet dort und erreicht die Konten darunter nicht</translation>
    </message>
    <message>
        <source>an account with the address %1 exists already (slot %2)</source>
        <translation>ein Konto mit der Adresse %1 gibt es schon (Platz %2)</translation>
    </message>
    <message>
        <source>all ten account slots are in use; remove one first</source>
        <translation>alle zehn Kontenplätze sind belegt; entfernen Sie zuerst eines</translation>
    </message>
    <message>
        <source>the password command is empty</source>
        <translation>der Passwortbefehl ist leer</translation>
    </message>
    <message>
        <source>--security takes auto, tls, stls or none, not %1</source>
        <translation>--security nimmt auto, tls, stls oder none, nicht %1</translation>
    </message>
    <message>
        <source>Password for %1: </source>
        <translation>Passwort für %1: </translation>
    </message>
    <message>
        <source>no password given</source>
        <translation>kein Passwort angegeben</translation>
    </message>
    <message>
        <source>the account was added, but its security could not be stored (%1): it is automatic</source>
        <translation>das Konto wurde hinzugefügt, aber seine Sicherheit konnte nicht gespeichert werden (%1): sie ist automatisch</translation>
    </message>
    <message>
        <source>now sign in: skywren-cli accounts sign-in %1 (or Sign in... in the window&apos;s Settings)</source>
        <translation>jetzt anmelden: skywren-cli accounts sign-in %1 (oder Anmelden... in den Einstellungen des Fensters)</translation>
    </message>
    <message>
        <source>the address is empty</source>
        <translation>die Adresse ist leer</translation>
    </message>
    <message>
        <source>no account with the address %1 in %2</source>
        <translation>kein Konto mit der Adresse %1 in %2</translation>
    </message>
    <message>
        <source>no account with the address %1 in %2 (skywren-cli accounts list shows them)</source>
        <translation>kein Konto mit der Adresse %1 in %2 (skywren-cli accounts list zeigt sie)</translation>
    </message>
    <message>
        <source>Enter your password: </source>
        <translation>Geben Sie Ihr Passwort ein: </translation>
    </message>
    <message>
        <source>the accounts file is password protected; no password given</source>
        <translation>die Kontendatei ist passwortgeschützt; kein Passwort angegeben</translation>
    </message>
    <message>
        <source>Invalid password</source>
        <translation>Ungültiges Passwort</translation>
    </message>
    <message>
        <source>--format takes tsv or json</source>
        <translation>--format nimmt tsv oder json</translation>
    </message>
    <message>
        <source>-q and -v do not go together</source>
        <translation>-q und -v passen nicht zusammen</translation>
    </message>
    <message>
        <source>--count and --format do not go together</source>
        <translation>--count und --format passen nicht zusammen</translation>
    </message>
    <message>
        <source>checked, no messages</source>
        <translation>abgerufen, keine Nachrichten</translation>
    </message>
    <message numerus="yes">
        <source>checked, %n message(s)</source>
        <translation>
            <numerusform>abgerufen, %n Nachricht</numerusform>
            <numerusform>abgerufen, %n Nachrichten</numerusform>
        </translation>
    </message>
    <message>
        <source>not a unique id: %1</source>
        <translation>keine eindeutige Kennung: %1</translation>
    </message>
    <message>
        <source>cannot create the folder %1: %2</source>
        <translation>kann den Ordner %1 nicht anlegen: %2</translation>
    </message>
    <message>
        <source>not a folder: %1</source>
        <translation>kein Ordner: %1</translation>
    </message>
    <message>
        <source>no message with the unique id %1 on the server of %2</source>
        <translation>keine Nachricht mit der eindeutigen Kennung %1 auf dem Server von %2</translation>
    </message>
    <message>
        <source>Checks every account of the accounts file, as the window&apos;s Receive does, and prints one
line per waiting message: account, number, sender, subject, size, unique id (empty
when the server has none) and the sender warnings, separated by tabs. The warnings are
names joined by commas, empty when the header gives no cause for doubt: dmarc-fail,
spf-fail, dkim-fail (the receiving provider&apos;s topmost Authentication-Results),
display-name-address, reply-to-domain, punycode-domain, mixed-script-domain,
bidi-controls, invisible-characters.
Standard error gets one line per account: how many messages it holds, or why it could
not be checked; a failed account is skipped. Control characters from a server are never
printed.

  --count             print only the number of waiting messages
  --format json       print the messages as one JSON array instead: &quot;account&quot;,
                      &quot;number&quot;, &quot;from&quot;, &quot;subject&quot;, &quot;size&quot; (in bytes) and &quot;uid&quot;
  --raw               print sender and subject as the server sent them (no decoding)
  --timeout SECONDS   how long each wait for a server may last (1 to 86400; 60)
  -q, --quiet         only the accounts that failed on standard error
  -v, --verbose       the whole log of the run on standard error
</source>
        <translation>Ruft jedes Konto der Kontendatei ab, wie es „Abrufen“ im Fenster tut, und gibt eine
Zeile je wartender Nachricht aus: Konto, Nummer, Absender, Betreff, Größe, eindeutige
Kennung (leer, wenn der Server keine hat) und die Absenderwarnungen, durch Tabulatoren
getrennt. Die Warnungen sind Namen, durch Kommas verbunden, leer, wenn der Kopf keinen
Anlass zum Zweifel gibt: dmarc-fail, spf-fail, dkim-fail (die oberste
Authentication-Results-Zeile des empfangenden Anbieters), display-name-address,
reply-to-domain, punycode-domain, mixed-script-domain, bidi-controls,
invisible-characters.
Die Standardfehlerausgabe erhält eine Zeile je Konto: wie viele Nachrichten es enthält,
oder warum es nicht abgerufen werden konnte; ein fehlgeschlagenes Konto wird
übersprungen. Steuerzeichen eines Servers werden nie ausgegeben.

  --count             nur die Zahl der wartenden Nachrichten ausgeben
  --format json       die Nachrichten stattdessen als ein JSON-Array ausgeben: &quot;account&quot;,
                      &quot;number&quot;, &quot;from&quot;, &quot;subject&quot;, &quot;size&quot; (in Bytes) und &quot;uid&quot;
  --raw               Absender und Betreff so ausgeben, wie der Server sie sandte
                      (ohne Dekodierung)
  --timeout SEKUNDEN  wie lange jedes Warten auf einen Server dauern darf (1 bis 86400; 60)
  -q, --quiet         nur die fehlgeschlagenen Konten auf der Standardfehlerausgabe
  -v, --verbose       das ganze Protokoll des Laufs auf der Standardfehlerausgabe
</translation>
    </message>
    <message>
        <source>Lists and edits the ten account slots of the accounts file.

  list     one line per filled slot: slot, address, user, server and port, separated
           by tabs; never a password
  add      puts a new account into the first free slot; the file is created when there
           is none (in the configuration folder, unless --accounts names one). ADDRESS (at most 30 bytes) names the account, USER and SERVER (at
           most 40 bytes each) are its POP3 user name and server, PORT is 1 to 65535
           (110 for plain POP3). The password is read from the terminal without echo,
           or as one line of standard input when that is not a terminal.
    --keyring      keep the password in the desktop&apos;s keyring (the Secret Service), not
                   in the file; this is also done when the passwords are kept there
                   (the Settings box, or passwords --to-keyring)
    --password-command COMMAND
                   read no password: at each log-in COMMAND runs (through /bin/sh,
                   without a terminal, with the check&apos;s time-out) and the first line it
                   prints is the password, e.g. &apos;pass show mail/me&apos;
    --security MODE
                   auto (the default): TLS from the first byte on port 995, else STLS where the
                   server offers it; tls, stls: always that; none: plain text
    --oauth PROVIDER
                   the account signs in with OAuth 2.0 instead of a password (no
                   password is read; Outlook.com and Microsoft 365 take nothing else):
                   microsoft, google, custom (every endpoint and the client id given),
                   or an issuer&apos;s https URL whose RFC 8414 metadata names the endpoints
                   (and registers this program where it offers that). The log-in is
                   SASL OAUTHBEARER where the server offers it, else XOAUTH2. Then run
                   accounts sign-in.
    --client-id ID, --client-secret SECRET
                   the application (client) id registered at the provider, and Google&apos;s
                   desktop secret (not confidential); needed where this build has none
                   (skywren-cli diagnose says how to register one)
    --authorize-url URL, --token-url URL, --device-url URL, --scope SCOPE
                   the provider&apos;s endpoints and the scope, in place of the built-in or
                   discovered ones (https; plain http only to this machine)
  sign-in  signs an OAuth account in: prints the provider&apos;s sign-in address and opens it
           in the browser; once the user has agreed, the browser comes back to a
           listener on 127.0.0.1 here and the refresh token goes into the desktop&apos;s
           keyring (kind oauth-refresh). Also after &quot;needs sign-in&quot;: the provider
           no longer took the refresh token, or the server refused a fresh token.
    --device       sign in on another device with a code instead (for a machine
                   without a browser; Google does not offer it for mail)
    --no-browser   print the address only, for a browser elsewhere on this machine
  remove   removes the first account with this address; the accounts below it move up
           one slot, so that the check still reaches them. Its keyring item, its
           password command and its OAuth settings and tokens are forgotten too.
  passwords --to-keyring
           moves every password of the file into the desktop&apos;s keyring: one item per
           account, labelled &quot;Skywren: ADDRESS&quot;, with the attributes application
           (skywren), kind (password), server, port and user; the file keeps empty fields
  passwords --to-file
           moves them back into the file, where anything that runs as you can read
           them; asks first (one line of standard input: y or yes), unless --yes

An account whose password field is empty takes its password from the keyring. The
keyring is never asked to show its unlock prompt here: when it is locked, what needs it
fails at once with &quot;the keyring is locked&quot; (exit 3), and nothing falls back to the file.

A file protected by an access password asks for that password first (on standard input:
the first line), and keeps it when written. The file is written whole or not at all and
is readable by its owner only.
</source>
        <translation>Zeigt und bearbeitet die zehn Kontenplätze der Kontendatei.

  list     eine Zeile je belegtem Platz: Platz, Adresse, Benutzer, Server und Port,
           durch Tabulatoren getrennt; nie ein Passwort
  add      legt ein neues Konto auf den ersten freien Platz; die Datei wird angelegt,
           wenn es keine gibt (im Konfigurationsordner, sofern --accounts keine nennt).
           ADDRESS (höchstens 30 Bytes) benennt das Konto, USER und SERVER (je
           höchstens 40 Bytes) sind sein POP3-Benutzername und -Server, PORT ist 1 bis
           65535 (110 für einfaches POP3). Das Passwort wird ohne Echo vom Terminal
           gelesen, oder als eine Zeile der Standardeingabe, wenn diese kein Terminal ist.
    --keyring      das Passwort im Schlüsselbund des Desktops (dem Secret Service)
                   aufbewahren, nicht in der Datei; das geschieht auch, wenn die
                   Passwörter dort aufbewahrt werden (das Kästchen in den
                   Einstellungen, oder passwords --to-keyring)
    --password-command BEFEHL
                   kein Passwort lesen: bei jeder Anmeldung läuft BEFEHL (über /bin/sh,
                   ohne Terminal, mit der Zeitgrenze des Abrufs), und die erste Zeile,
                   die er ausgibt, ist das Passwort, z. B. &apos;pass show mail/me&apos;
    --security MODUS
                   auto (die Vorgabe): TLS ab dem ersten Byte auf Port 995, sonst STLS,
                   wo der Server es anbietet; tls, stls: immer das; none: Klartext
    --oauth ANBIETER
                   das Konto meldet sich mit OAuth 2.0 statt mit einem Passwort an (es
                   wird kein Passwort gelesen; Outlook.com und Microsoft 365 nehmen
                   nichts anderes): microsoft, google, custom (alle Endpunkte und die
                   Client-ID angegeben) oder die https-URL eines Ausstellers, dessen
                   Metadaten nach RFC 8414 die Endpunkte nennen (und der dieses Programm
                   registriert, wo er das anbietet). Die Anmeldung ist SASL OAUTHBEARER,
                   wo der Server es anbietet, sonst XOAUTH2. Danach accounts sign-in
                   ausführen.
    --client-id ID, --client-secret GEHEIMNIS
                   die beim Anbieter registrierte Anwendungs-(Client-)ID und Googles
                   Desktop-Geheimnis (nicht vertraulich); nötig, wo dieser Build keine
                   hat (skywren-cli diagnose sagt, wie man eine registriert)
    --authorize-url URL, --token-url URL, --device-url URL, --scope SCOPE
                   die Endpunkte des Anbieters und der Scope, anstelle der eingebauten
                   oder ermittelten (https; einfaches http nur zu diesem Rechner)
  sign-in  meldet ein OAuth-Konto an: gibt die Anmeldeadresse des Anbieters aus und
           öffnet sie im Browser; hat der Benutzer zugestimmt, kehrt der Browser zu
           einem Empfänger auf 127.0.0.1 hier zurück, und das Refresh-Token kommt in
           den Schlüsselbund des Desktops (Art oauth-refresh). Auch nach „needs
           sign-in“: der Anbieter nahm das Refresh-Token nicht mehr, oder der Server
           lehnte ein frisches Token ab.
    --device       stattdessen auf einem anderen Gerät mit einem Code anmelden (für
                   einen Rechner ohne Browser; Google bietet das für Mail nicht an)
    --no-browser   nur die Adresse ausgeben, für einen Browser anderswo auf diesem
                   Rechner
  remove   entfernt das erste Konto mit dieser Adresse; die Konten darunter rücken
           einen Platz auf, damit der Abruf sie weiter erreicht. Sein Eintrag im
           Schlüsselbund, sein Passwortbefehl und seine OAuth-Einstellungen und
           -Tokens werden ebenfalls vergessen.
  passwords --to-keyring
           verschiebt jedes Passwort der Datei in den Schlüsselbund des Desktops: ein
           Eintrag je Konto, beschriftet „Skywren: ADRESSE“, mit den Attributen
           application (skywren), kind (password), server, port und user; die Datei
           behält leere Felder
  passwords --to-file
           verschiebt sie zurück in die Datei, wo alles, was unter Ihrem Namen läuft,
           sie lesen kann; fragt vorher (eine Zeile der Standardeingabe: y oder yes),
           außer mit --yes

Ein Konto mit leerem Passwortfeld nimmt sein Passwort aus dem Schlüsselbund. Der
Schlüsselbund wird hier nie gebeten, seine Entsperrabfrage zu zeigen: ist er gesperrt,
schlägt, was ihn braucht, sofort mit „the keyring is locked“ fehl (Status 3), und
nichts weicht auf die Datei aus.

Eine Datei mit Zugangspasswort fragt zuerst nach diesem Passwort (auf der
Standardeingabe: die erste Zeile) und behält es beim Schreiben. Die Datei wird ganz
oder gar nicht geschrieben und ist nur für ihren Eigentümer lesbar.
</translation>
    </message>
    <message>
        <source>Retrieves a message of the account ADDRESS whole, as the window&apos;s Open does: the mail
file tmpmsg.eml, byte for byte the message on the server, and its attachments, decoded.
Prints the mail file&apos;s full path on the first line, then each attachment file&apos;s full
path, one per line. A message whose attachments cannot be taken apart is fetched all
the same: the mail file only, with the reason on standard error.

  NUMBER              the message&apos;s number now
  --id ID             the message with this unique id (the sixth column of check),
                      wherever the mailbox has moved it since; exit 3 when it is gone
  --dir DIR           write the files into DIR, created (mode 0700) when missing
                      (default: the private temporary folder ${TMPDIR:-/tmp}/skywren-&lt;uid&gt;);
                      nothing in DIR is replaced, names already there get a numbered
                      variant (tmpmsg_1.eml)
  --timeout SECONDS   how long each wait for the server may last (1 to 86400; 60)
</source>
        <translation>Holt eine Nachricht des Kontos ADDRESS vollständig, wie es „Öffnen“ im Fenster tut: die
Mail-Datei tmpmsg.eml, Byte für Byte die Nachricht auf dem Server, und ihre Anhänge,
dekodiert. Gibt in der ersten Zeile den vollen Pfad der Mail-Datei aus, dann den jeder
Anhangsdatei, einen je Zeile. Eine Nachricht, deren Anhänge sich nicht zerlegen lassen,
wird trotzdem geholt: nur die Mail-Datei, mit dem Grund auf der Standardfehlerausgabe.

  NUMBER              die jetzige Nummer der Nachricht
  --id ID             die Nachricht mit dieser eindeutigen Kennung (die sechste Spalte
                      von check), wohin das Postfach sie inzwischen auch verschoben hat;
                      Status 3, wenn sie fort ist
  --dir ORDNER        die Dateien in ORDNER schreiben, angelegt (Modus 0700), wenn er
                      fehlt (Vorgabe: der private temporäre Ordner
                      ${TMPDIR:-/tmp}/skywren-&lt;uid&gt;); nichts in ORDNER wird ersetzt,
                      schon vorhandene Namen bekommen eine nummerierte Variante
                      (tmpmsg_1.eml)
  --timeout SEKUNDEN  wie lange jedes Warten auf den Server dauern darf (1 bis 86400; 60)
</translation>
    </message>
    <message>
        <source>Deletes the messages with these unique ids (the sixth column of check) from the server
of the account ADDRESS, in one conversation ended with QUIT. An id that is no longer on
the server is reported on standard error and skipped. When the server refuses a deletion,
the connection is closed without QUIT, so that nothing of this call is deleted (exit 3);
a server without unique ids, or one that lists an id twice, is refused the same way.

  --timeout SECONDS   how long each wait for the server may last (1 to 86400; 60)
</source>
        <translation>Löscht die Nachrichten mit diesen eindeutigen Kennungen (die sechste Spalte von check)
vom Server des Kontos ADDRESS, in einem Gespräch, das mit QUIT endet. Eine Kennung, die
nicht mehr auf dem Server ist, wird auf der Standardfehlerausgabe gemeldet und
übersprungen. Lehnt der Server eine Löschung ab, wird die Verbindung ohne QUIT
geschlossen, sodass nichts von diesem Aufruf gelöscht wird (Status 3); ein Server ohne
eindeutige Kennungen, oder einer, der eine Kennung doppelt nennt, wird ebenso
abgewiesen.

  --timeout SEKUNDEN  wie lange jedes Warten auf den Server dauern darf (1 bis 86400; 60)
</translation>
    </message>
    <message>
        <source>Prints the first lines of the text of the message with the unique id ID (the sixth
column of check) on the server of the account ADDRESS, as the window&apos;s preview pane
shows them: its first plain-text part decoded, or an HTML-only message reduced to its
text, then the names of its attachments. Only the header and the first lines are asked
for (TOP): the message is not retrieved, so a server that marks retrieved messages as
read leaves it unread. Nothing is rendered and nothing is loaded from elsewhere;
control and invisible characters are shown as visible marks.

  --lines N           how many lines of the message to ask for and show (1 to 10000; 40)
  --timeout SECONDS   how long each wait for the server may last (1 to 86400; 60)
</source>
        <translation>Gibt die ersten Zeilen des Textes der Nachricht mit der eindeutigen Kennung ID (die
sechste Spalte von check) auf dem Server des Kontos ADDRESS aus, wie sie der
Vorschaubereich des Fensters zeigt: ihr erster Klartextteil dekodiert, oder eine reine
HTML-Nachricht auf ihren Text reduziert, dann die Namen ihrer Anhänge. Nur der Kopf und
die ersten Zeilen werden erfragt (TOP): die Nachricht wird nicht abgeholt, sodass ein
Server, der abgeholte Nachrichten als gelesen markiert, sie ungelesen lässt. Nichts
wird dargestellt und nichts von anderswo geladen; Steuer- und unsichtbare Zeichen
werden als sichtbare Zeichen gezeigt.

  --lines N           wie viele Zeilen der Nachricht erfragt und gezeigt werden
                      (1 bis 10000; 40)
  --timeout SEKUNDEN  wie lange jedes Warten auf den Server dauern darf (1 bis 86400; 60)
</translation>
    </message>
    <message>
        <source>Leaves the mailing list of the message with the unique id ID (the sixth column of
check) on the server of the account ADDRESS, when its header offers one-click
unsubscription (List-Unsubscribe with an https address and List-Unsubscribe-Post,
RFC 8058): one POST of &quot;List-Unsubscribe=One-Click&quot; to that address, over HTTPS with
the certificate verified, without cookies or credentials, following redirects only to
https addresses. Prints what the host answered; the exchange is logged on standard
error. A list that takes unsubscriptions by mail only, or offers only a web page, is
named and nothing is sent (exit 3). Exit 3 as well when the host refuses or does not
answer.

  --timeout SECONDS   how long each wait may last (1 to 86400; 60); the exchange with
                      the list&apos;s host ends after twice that at the latest
</source>
        <translation>Meldet sich von der Mailingliste der Nachricht mit der eindeutigen Kennung ID (die
sechste Spalte von check) auf dem Server des Kontos ADDRESS ab, wenn ihr Kopf die
Abmeldung mit einem Klick anbietet (List-Unsubscribe mit einer https-Adresse und
List-Unsubscribe-Post, RFC 8058): ein POST von &quot;List-Unsubscribe=One-Click&quot; an diese
Adresse, über HTTPS mit geprüftem Zertifikat, ohne Cookies oder Zugangsdaten, und
Weiterleitungen nur zu https-Adressen folgend. Gibt aus, was der Server antwortete; der
Austausch wird auf der Standardfehlerausgabe protokolliert. Eine Liste, die Abmeldungen
nur per Mail annimmt oder nur eine Webseite bietet, wird genannt, und nichts wird
gesendet (Status 3). Status 3 auch, wenn der Server ablehnt oder nicht antwortet.

  --timeout SEKUNDEN  wie lange jedes Warten dauern darf (1 bis 86400; 60); der
                      Austausch mit dem Server der Liste endet spätestens nach der
                      doppelten Zeit
</translation>
    </message>
    <message>
        <source>One line for a status bar. When the window program runs in this session on the same
accounts file, the line shows what its last check found (read on the session bus: no
server is asked); otherwise status makes one check of its own, quietly (failed accounts
on standard error). A window program that has not checked yet is asked to check first.

  --format plain     the number of waiting messages (the default)
  --format json      the whole state: messages, each account&apos;s health, the time of
                     the last check
  --format waybar    JSON for waybar&apos;s custom module (&quot;return-type&quot;: &quot;json&quot;): text,
                     tooltip and class &quot;none&quot;, &quot;new&quot; or &quot;error&quot; (an account failed)
  --format polybar   the number, followed by &quot; !&quot; when an account failed
  --watch            print a new line whenever the line changes, until ended. Follows
                     the window program. When none runs at the start: one check of its
                     own, then waiting for the program; when it ends, the last line
                     stands until it is back. Never asks a server on a timer of its own.
  --hide-zero        an empty line while nothing waits and no account failed
  --timeout SECONDS  in a check of its own: how long each wait for a server may last
                     (1 to 86400; 60)

The exit status is that of check for the state shown: 1 when the accounts file cannot
be read, 3 when an account&apos;s last check failed.
</source>
        <translation>Eine Zeile für eine Statusleiste. Läuft das Fensterprogramm in dieser Sitzung mit
derselben Kontendatei, zeigt die Zeile, was sein letzter Abruf fand (über den
Sitzungsbus gelesen: kein Server wird gefragt); sonst macht status einen eigenen Abruf,
still (fehlgeschlagene Konten auf der Standardfehlerausgabe). Ein Fensterprogramm, das
noch nicht abgerufen hat, wird gebeten, zuerst abzurufen.

  --format plain     die Zahl der wartenden Nachrichten (die Vorgabe)
  --format json      der ganze Zustand: Nachrichten, der Zustand jedes Kontos, die
                     Zeit des letzten Abrufs
  --format waybar    JSON für das custom-Modul von waybar (&quot;return-type&quot;: &quot;json&quot;):
                     Text, Tooltip und Klasse &quot;none&quot;, &quot;new&quot; oder &quot;error&quot; (ein Konto
                     schlug fehl)
  --format polybar   die Zahl, gefolgt von &quot; !&quot;, wenn ein Konto fehlschlug
  --watch            bei jeder Änderung eine neue Zeile ausgeben, bis zum Ende. Folgt
                     dem Fensterprogramm. Läuft zu Beginn keines: ein eigener Abruf,
                     dann Warten auf das Programm; endet es, bleibt die letzte Zeile
                     stehen, bis es wieder da ist. Fragt nie einen Server nach einem
                     eigenen Zeitgeber.
  --hide-zero        eine leere Zeile, solange nichts wartet und kein Konto fehlschlug
  --timeout SEKUNDEN bei einem eigenen Abruf: wie lange jedes Warten auf einen Server
                     dauern darf (1 bis 86400; 60)

Der Exit-Status ist der von check für den gezeigten Zustand: 1, wenn die Kontendatei
nicht gelesen werden kann, 3, wenn der letzte Abruf eines Kontos fehlschlug.
</translation>
    </message>
    <message>
        <source>Goes the check&apos;s way to the server of the account ADDRESS one step at a time and says
what worked and what did not: where the password comes from (the accounts file, the
desktop&apos;s keyring or the password command), name look-up, connection, greeting,
capabilities (CAPA) before and after the log-in, STLS or TLS with its version and
cipher, the certificate&apos;s subject, issuer, validity and SHA-256 fingerprint, the
log-in, the mailbox, and whether the server supports UIDL, TOP and PIPELINING (for an
OAuth account: the provider, the access token&apos;s expiry, the SASL mechanisms offered and
the one used, the provider&apos;s error text when a refresh fails); then
what to do about what failed, with the known rules of large providers. The password is never printed, and never sent
unencrypted to a server that once offered STLS; nothing the program remembers about
servers is changed. Exit status 3 when a step failed.

  --timeout SECONDS   how long each wait may last (1 to 86400; 60); the whole
                      diagnosis ends after three times that at the latest
</source>
        <translation>Geht den Weg des Abrufs zum Server des Kontos ADDRESS Schritt für Schritt und sagt, was
funktionierte und was nicht: woher das Passwort kommt (die Kontendatei, der
Schlüsselbund des Desktops oder der Passwortbefehl), Namensauflösung, Verbindung,
Begrüßung, Fähigkeiten (CAPA) vor und nach der Anmeldung, STLS oder TLS mit Version und
Chiffre, Subjekt, Aussteller, Gültigkeit und SHA-256-Fingerabdruck des Zertifikats, die
Anmeldung, das Postfach und ob der Server UIDL, TOP und PIPELINING unterstützt (für ein
OAuth-Konto: der Anbieter, der Ablauf des Zugriffstokens, die angebotenen
SASL-Mechanismen und der benutzte, der Fehlertext des Anbieters, wenn eine Erneuerung
fehlschlägt); dann, was gegen das Fehlgeschlagene zu tun ist, mit den bekannten Regeln
großer Anbieter. Das Passwort wird nie ausgegeben und nie unverschlüsselt an einen
Server gesendet, der einmal STLS anbot; nichts, was sich das Programm über Server
merkt, wird geändert. Exit-Status 3, wenn ein Schritt fehlschlug.

  --timeout SEKUNDEN  wie lange jedes Warten dauern darf (1 bis 86400; 60); die ganze
                      Diagnose endet spätestens nach der dreifachen Zeit
</translation>
    </message>
    <message>
        <source>Exit status:
  0  done
  1  the accounts file is missing, damaged or cannot be written, or does not allow the
     change (no such account, address already used, no free slot)
  2  a wrong command line or an unusable argument
  3  check: at least one account failed (server, connection, time-out, its password
     from the keyring or its command) or needs sign-in; the other accounts&apos; lines are
     still printed; diagnose: a step failed; accounts: the keyring could not be used,
     the sign-in failed, or the move was not agreed to; preview, unsubscribe: the
     message is gone, the server failed, or the list did not take the request
  4  the access password of the accounts file was not given or is wrong
</source>
        <translation>Exit-Status:
  0  erledigt
  1  die Kontendatei fehlt, ist beschädigt oder nicht beschreibbar, oder sie erlaubt die
     Änderung nicht (kein solches Konto, Adresse schon benutzt, kein freier Platz)
  2  eine falsche Befehlszeile oder ein unbrauchbares Argument
  3  check: mindestens ein Konto schlug fehl (Server, Verbindung, Zeitüberschreitung,
     sein Passwort aus dem Schlüsselbund oder aus seinem Befehl) oder muss angemeldet
     werden; die Zeilen der anderen Konten werden trotzdem ausgegeben; diagnose: ein
     Schritt schlug fehl; accounts: der Schlüsselbund war nicht nutzbar, die Anmeldung
     schlug fehl, oder dem Verschieben wurde nicht zugestimmt; preview, unsubscribe: die
     Nachricht ist fort, der Server schlug fehl, oder die Liste nahm die Anfrage nicht an
  4  das Zugangspasswort der Kontendatei wurde nicht angegeben oder ist falsch
</translation>
    </message>
    <message>
        <source>(skywren-cli --help for the commands)</source>
        <translation>(skywren-cli --help nennt die Befehle)</translation>
    </message>
    <message>
        <source>Skywren&apos;s mail check for scripts and status bars. It works on the same accounts
file as the window: Ferrolin.dat in the current folder when there is one there,
else $XDG_CONFIG_HOME/skywren/Ferrolin.dat (~/.config/skywren/Ferrolin.dat).
The file is binary: edit it with &quot;skywren-cli accounts&quot; or the window&apos;s Settings.

  --accounts FILE   work on this accounts file instead (before or after COMMAND)

Commands:
</source>
        <translation>Der Mailabruf von Skywren für Skripte und Statusleisten. Er arbeitet mit derselben
Kontendatei wie das Fenster: Ferrolin.dat im aktuellen Ordner, wenn dort eine ist,
sonst $XDG_CONFIG_HOME/skywren/Ferrolin.dat (~/.config/skywren/Ferrolin.dat).
Die Datei ist binär: bearbeiten Sie sie mit &quot;skywren-cli accounts&quot; oder in den
Einstellungen des Fensters.

  --accounts DATEI  stattdessen mit dieser Kontendatei arbeiten (vor oder nach BEFEHL)

Befehle:
</translation>
    </message>
    <message>
        <source>skywren-cli help COMMAND (or COMMAND --help) describes one command.</source>
        <translation>skywren-cli help BEFEHL (oder BEFEHL --help) beschreibt einen Befehl.</translation>
    </message>
    <message>
        <source>See also skywren-cli(1) and skywren(1).</source>
        <translation>Siehe auch skywren-cli(1) und skywren(1).</translation>
    </message>
    <message>
        <source>--accounts needs the name of an accounts file</source>
        <translation>--accounts braucht den Namen einer Kontendatei</translation>
    </message>
    <message>
        <source>--timeout needs a number of seconds (1 to %1)</source>
        <translation>--timeout braucht eine Zahl von Sekunden (1 bis %1)</translation>
    </message>
    <message>
        <source>--timeout takes a whole number of seconds, not &quot;%1&quot;</source>
        <translation>--timeout nimmt eine ganze Zahl von Sekunden, nicht „%1“</translation>
    </message>
    <message>
        <source>--timeout takes 1 to %1 seconds, not %2</source>
        <translation>--timeout nimmt 1 bis %1 Sekunden, nicht %2</translation>
    </message>
    <message>
        <source>%1 was changed meanwhile; nothing was moved</source>
        <translation>%1 wurde inzwischen geändert; nichts wurde verschoben</translation>
    </message>
    <message>
        <source>nothing moved: %1</source>
        <translation>nichts verschoben: %1</translation>
    </message>
    <message numerus="yes">
        <source>%n password(s) moved into the desktop&apos;s keyring</source>
        <translation>
            <numerusform>%n Passwort in den Schlüsselbund des Desktops verschoben</numerusform>
            <numerusform>%n Passwörter in den Schlüsselbund des Desktops verschoben</numerusform>
        </translation>
    </message>
    <message>
        <source>nothing moved: the passwords stay in the desktop&apos;s keyring</source>
        <translation>nichts verschoben: die Passwörter bleiben im Schlüsselbund des Desktops</translation>
    </message>
    <message>
        <source>the keyring still holds the passwords as well: %1</source>
        <translation>der Schlüsselbund enthält die Passwörter weiterhin: %1</translation>
    </message>
    <message numerus="yes">
        <source>%n password(s) moved into the accounts file</source>
        <translation>
            <numerusform>%n Passwort in die Kontendatei verschoben</numerusform>
            <numerusform>%n Passwörter in die Kontendatei verschoben</numerusform>
        </translation>
    </message>
    <message>
        <source>(access token valid until %1)</source>
        <translation>(Zugriffstoken gültig bis %1)</translation>
    </message>
    <message>
        <source>no account with the address %1 in the accounts file</source>
        <translation>kein Konto mit der Adresse %1 in der Kontendatei</translation>
    </message>
    <message>
        <source>%1 signs in with a password, not OAuth (add it with --oauth PROVIDER)</source>
        <translation>%1 meldet sich mit einem Passwort an, nicht mit OAuth (fügen Sie es mit --oauth PROVIDER hinzu)</translation>
    </message>
    <message>
        <source>On any device, open %1 and enter the code %2</source>
        <translation>Öffnen Sie auf einem beliebigen Gerät %1 und geben Sie den Code %2 ein</translation>
    </message>
    <message>
        <source>Sign in at this address (it opens in your browser):</source>
        <translation>Melden Sie sich unter dieser Adresse an (sie öffnet sich im Browser):</translation>
    </message>
    <message>
        <source>signed in</source>
        <translation>angemeldet</translation>
    </message>
    <message>
        <source>%1: the sign-in worked, but its token cannot be kept: %2</source>
        <translation>%1: die Anmeldung hat geklappt, aber ihr Token kann nicht aufbewahrt werden: %2</translation>
    </message>
    <message>
        <source>%1: the sign-in worked, but its settings cannot be kept: %2</source>
        <translation>%1: die Anmeldung hat geklappt, aber ihre Einstellungen können nicht aufbewahrt werden: %2</translation>
    </message>
    <message>
        <source>no session bus; --watch shows one check and ends</source>
        <translation>kein Sitzungsbus; --watch zeigt einen Abruf und endet</translation>
    </message>
    <message>
        <source>The list takes unsubscriptions by mail only (%1); nothing was sent</source>
        <translation>Die Liste nimmt Abmeldungen nur per Mail an (%1); nichts wurde gesendet</translation>
    </message>
    <message>
        <source>The list offers no one-click unsubscription, only a web page (%1); nothing was sent</source>
        <translation>Die Liste bietet keine Abmeldung mit einem Klick, nur eine Webseite (%1); nichts wurde gesendet</translation>
    </message>
    <message>
        <source>The message names no way to unsubscribe; nothing was sent</source>
        <translation>Die Nachricht nennt keinen Weg zur Abmeldung; nichts wurde gesendet</translation>
    </message>
    <message>
        <source>Unsubscribing from %1 at %2</source>
        <translation>Abmeldung von %1 bei %2</translation>
    </message>
    <message>
        <source>the list</source>
        <translation>der Liste</translation>
    </message>
    <message>
        <source>Diagnosis of %1: user %2 at %3, port %4</source>
        <translation>Diagnose von %1: Benutzer %2 auf %3, Port %4</translation>
    </message>
    <message>
        <source>Note: an empty account slot comes before this account, and the check stops there: it never reaches this account.</source>
        <translation>Hinweis: Vor diesem Konto liegt ein leerer Kontenplatz, und der Abruf endet dort: Er erreicht dieses Konto nie.</translation>
    </message>
    <message>
        <source>The check of this account fails: see the steps marked FAILED.</source>
        <translation>Der Abruf dieses Kontos schlägt fehl: siehe die mit FAILED markierten Schritte.</translation>
    </message>
    <message>
        <source>Everything the check needs worked.</source>
        <translation>Alles, was der Abruf braucht, hat funktioniert.</translation>
    </message>
    <message>
        <source>What to do:</source>
        <translation>Was zu tun ist:</translation>
    </message>
    <message>
        <source>--oauth needs a provider: microsoft, google, custom, or the issuer&apos;s https URL</source>
        <translation>--oauth braucht einen Anbieter: microsoft, google, custom oder die https-URL des Ausstellers</translation>
    </message>
    <message>
        <source>unknown OAuth provider %1: give microsoft, google, custom, or the issuer&apos;s https URL (RFC 8414 metadata)</source>
        <translation>unbekannter OAuth-Anbieter %1: geben Sie microsoft, google, custom oder die https-URL des Ausstellers an (Metadaten nach RFC 8414)</translation>
    </message>
    <message>
        <source>an OAuth option is empty or holds a line end</source>
        <translation>eine OAuth-Option ist leer oder enthält ein Zeilenende</translation>
    </message>
    <message>
        <source>%1 is not an https URL (plain http only to this machine)</source>
        <translation>%1 ist keine https-URL (einfaches http nur zu diesem Rechner)</translation>
    </message>
    <message>
        <source>--oauth custom needs --token-url and --authorize-url (or --device-url)</source>
        <translation>--oauth custom braucht --token-url und --authorize-url (oder --device-url)</translation>
    </message>
    <message>
        <source>--oauth custom needs --client-id: %1</source>
        <translation>--oauth custom braucht --client-id: %1</translation>
    </message>
    <message>
        <source>the account was added, but its OAuth settings could not be stored (%1)</source>
        <translation>das Konto wurde hinzugefügt, aber seine OAuth-Einstellungen konnten nicht gespeichert werden (%1)</translation>
    </message>
    <message>
        <source>the settings store: %1</source>
        <translation>der Einstellungsspeicher: %1</translation>
    </message>
    <message>
        <source>the desktop&apos;s keyring may still hold the sign-in of %1: %2</source>
        <translation>der Schlüsselbund des Desktops enthält vielleicht noch die Anmeldung von %1: %2</translation>
    </message>
    <message>
        <source>usage:</source>
        <translation>Aufruf:</translation>
    </message>
    <message>
        <source>the password cannot be kept in the desktop&apos;s keyring: %1</source>
        <translation>das Passwort kann nicht im Schlüsselbund des Desktops aufbewahrt werden: %1</translation>
    </message>
    <message>
        <source>the desktop&apos;s keyring may still hold the password of %1: %2</source>
        <translation>der Schlüsselbund des Desktops enthält vielleicht noch das Passwort von %1: %2</translation>
    </message>
</context>
<context>
    <name>diagnose</name>
    <message>
        <source>Outlook.com, Hotmail and Microsoft 365 (Exchange Online) accept only OAuth2 log-ins: Microsoft switched password log-ins off for Exchange Online in 2022 and 2023 and for Outlook.com in September 2024. Their POP3 servers refuse USER and PASS whatever the password. Add the account to sign in instead: skywren-cli accounts add ADDRESS ADDRESS outlook.office365.com 995 --oauth microsoft (with --client-id where this build has none), then skywren-cli accounts sign-in ADDRESS. In Microsoft 365 the administrator must allow POP for the mailbox.</source>
        <translation>Outlook.com, Hotmail und Microsoft 365 (Exchange Online) nehmen nur OAuth2-Anmeldungen an: Microsoft hat die Anmeldung mit Passwort für Exchange Online 2022 und 2023 abgeschaltet, für Outlook.com im September 2024. Ihre POP3-Server lehnen USER und PASS ab, wie auch immer das Passwort lautet. Fügen Sie das Konto stattdessen mit Anmeldung hinzu: skywren-cli accounts add ADDRESS ADDRESS outlook.office365.com 995 --oauth microsoft (mit --client-id, wo dieser Build keine hat), dann skywren-cli accounts sign-in ADDRESS. In Microsoft 365 muss der Administrator POP für das Postfach erlauben.</translation>
    </message>
    <message>
        <source>Gmail: POP must be switched on in Gmail&apos;s settings (See all settings, Forwarding and POP/IMAP, Enable POP). Google takes no account password from mail programs: switch on 2-Step Verification and log in with an app password (Google Account, Security, App passwords), or add the account with --oauth google and sign in. The user name is the whole address.</source>
        <translation>Gmail: POP muss in den Gmail-Einstellungen eingeschaltet sein (Alle Einstellungen aufrufen, Weiterleitung und POP/IMAP, POP aktivieren). Google nimmt von Mailprogrammen kein Kontopasswort an: Schalten Sie die Bestätigung in zwei Schritten ein und melden Sie sich mit einem App-Passwort an (Google-Konto, Sicherheit, App-Passwörter), oder fügen Sie das Konto mit --oauth google hinzu und melden Sie es an. Der Benutzername ist die ganze Adresse.</translation>
    </message>
    <message>
        <source>iCloud Mail has no POP3 service at all, only IMAP: Skywren cannot check an iCloud mailbox.</source>
        <translation>iCloud Mail bietet überhaupt kein POP3, nur IMAP: Skywren kann ein iCloud-Postfach nicht abrufen.</translation>
    </message>
    <message>
        <source>GMX: POP3 access must be switched on in the GMX web mail settings (POP3 &amp; IMAP) before a mail program can log in. The user name is the whole address.</source>
        <translation>GMX: Der POP3-Zugriff muss in den Einstellungen von GMX FreeMail (POP3 &amp; IMAP) eingeschaltet sein, bevor sich ein Mailprogramm anmelden kann. Der Benutzername ist die ganze Adresse.</translation>
    </message>
    <message>
        <source>WEB.DE: POP3 access must be switched on in the WEB.DE web mail settings (POP3 &amp; IMAP) before a mail program can log in.</source>
        <translation>WEB.DE: Der POP3-Zugriff muss in den Einstellungen von WEB.DE FreeMail (POP3 &amp; IMAP) eingeschaltet sein, bevor sich ein Mailprogramm anmelden kann.</translation>
    </message>
    <message>
        <source>Yahoo Mail refuses the account&apos;s own password from mail programs: create an app password (Account security, Generate app password) and use it here.</source>
        <translation>Yahoo Mail lehnt das eigene Passwort des Kontos von Mailprogrammen ab: Erstellen Sie ein App-Passwort (Kontosicherheit, App-Passwort generieren) und verwenden Sie es hier.</translation>
    </message>
    <message>
        <source>AOL Mail refuses the account&apos;s own password from mail programs: create an app password (Account security, Generate app password) and use it here.</source>
        <translation>AOL Mail lehnt das eigene Passwort des Kontos von Mailprogrammen ab: Erstellen Sie ein App-Passwort (Kontosicherheit, App-Passwort generieren) und verwenden Sie es hier.</translation>
    </message>
    <message>
        <source>Zoho Mail: POP access must be switched on in Zoho Mail&apos;s settings (Mail accounts, POP access); with two-factor authentication, log in with an application-specific password.</source>
        <translation>Zoho Mail: Der POP-Zugriff muss in den Einstellungen von Zoho Mail eingeschaltet sein (Mail-Konten, POP-Zugriff); mit Zwei-Faktor-Authentifizierung melden Sie sich mit einem anwendungsspezifischen Passwort an.</translation>
    </message>
    <message>
        <source>from the accounts file</source>
        <translation>aus der Kontendatei</translation>
    </message>
    <message>
        <source>from the desktop&apos;s keyring</source>
        <translation>aus dem Schlüsselbund des Desktops</translation>
    </message>
    <message>
        <source>from the password command</source>
        <translation>vom Passwortbefehl</translation>
    </message>
    <message>
        <source>Diagnosis</source>
        <translation>Diagnose</translation>
    </message>
    <message>
        <source>stopped: %1</source>
        <translation>angehalten: %1</translation>
    </message>
    <message>
        <source>stopped by an unknown error</source>
        <translation>von einem unbekannten Fehler angehalten</translation>
    </message>
    <message>
        <source>Capabilities after log-in</source>
        <translation>Fähigkeiten nach der Anmeldung</translation>
    </message>
    <message>
        <source>%1 ms</source>
        <translation>%1 ms</translation>
    </message>
    <message numerus="yes">
        <source>%n second(s)</source>
        <translation>
            <numerusform>%n Sekunde</numerusform>
            <numerusform>%n Sekunden</numerusform>
        </translation>
    </message>
    <message>
        <source>stopped, as the diagnosis took longer than %1 in all</source>
        <translation>angehalten, da die Diagnose insgesamt länger als %1 dauerte</translation>
    </message>
    <message>
        <source>no answer within %1</source>
        <translation>keine Antwort innerhalb von %1</translation>
    </message>
    <message>
        <source>%1 port %2</source>
        <translation>%1 Port %2</translation>
    </message>
    <message>
        <source>Account</source>
        <translation>Konto</translation>
    </message>
    <message>
        <source>the account has no server</source>
        <translation>das Konto hat keinen Server</translation>
    </message>
    <message>
        <source>Enter the server&apos;s name in the window&apos;s Settings, or remove the account with skywren-cli accounts remove and add it again with its server.</source>
        <translation>Tragen Sie den Namen des Servers in den Einstellungen des Fensters ein, oder entfernen Sie das Konto mit skywren-cli accounts remove und fügen Sie es mit seinem Server wieder hinzu.</translation>
    </message>
    <message>
        <source>the server name holds a line break or a zero byte</source>
        <translation>der Servername enthält einen Zeilenumbruch oder ein Nullbyte</translation>
    </message>
    <message>
        <source>The accounts file holds a damaged server name: enter the account again.</source>
        <translation>Die Kontendatei enthält einen beschädigten Servernamen: Tragen Sie das Konto neu ein.</translation>
    </message>
    <message>
        <source>the port %1 is no TCP port (1 to 65535)</source>
        <translation>der Port %1 ist kein TCP-Port (1 bis 65535)</translation>
    </message>
    <message>
        <source>Use the server&apos;s POP3 port: 110 for POP3 (with STLS where the server offers it) or 995 for POP3 over TLS.</source>
        <translation>Verwenden Sie den POP3-Port des Servers: 110 für POP3 (mit STLS, wo der Server es anbietet) oder 995 für POP3 über TLS.</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Run the account&apos;s password command in a terminal to see why it fails. It runs here without a terminal and with the check&apos;s time-out, so it cannot ask for a passphrase (gpg needs its agent running and unlocked).</source>
        <translation>Führen Sie den Passwortbefehl des Kontos in einem Terminal aus, um zu sehen, warum er fehlschlägt. Hier läuft er ohne Terminal und mit der Zeitgrenze des Abrufs, daher kann er nicht nach einer Passphrase fragen (gpg braucht seinen Agenten, gestartet und entsperrt).</translation>
    </message>
    <message>
        <source>Unlock the desktop&apos;s keyring (logging in to the desktop, or its password manager, unlocks it) and try again; skywren-cli never asks to unlock it.</source>
        <translation>Entsperren Sie den Schlüsselbund des Desktops (die Anmeldung am Desktop oder seine Passwortverwaltung entsperrt ihn) und versuchen Sie es erneut; skywren-cli bittet nie darum, ihn zu entsperren.</translation>
    </message>
    <message>
        <source>No desktop keyring runs here (over SSH or from cron there is often no session bus). Give the account a password command, or keep its password in the accounts file (skywren-cli accounts passwords --to-file, where the keyring can be reached).</source>
        <translation>Hier läuft kein Schlüsselbund des Desktops (über SSH oder aus cron gibt es oft keinen Sitzungsbus). Geben Sie dem Konto einen Passwortbefehl, oder bewahren Sie sein Passwort in der Kontendatei auf (skywren-cli accounts passwords --to-file, wo der Schlüsselbund erreichbar ist).</translation>
    </message>
    <message>
        <source>Store the account&apos;s password again: the window&apos;s Settings with &quot;Keep passwords in the desktop&apos;s keyring&quot; on, or skywren-cli accounts remove and add --keyring.</source>
        <translation>Speichern Sie das Passwort des Kontos erneut: in den Einstellungen des Fensters mit eingeschaltetem „Passwörter im Schlüsselbund des Desktops“, oder mit skywren-cli accounts remove und add --keyring.</translation>
    </message>
    <message>
        <source>the provider named no expiry</source>
        <translation>der Anbieter nannte kein Ablaufdatum</translation>
    </message>
    <message>
        <source>expired at %1</source>
        <translation>abgelaufen um %1</translation>
    </message>
    <message numerus="yes">
        <source>valid until %1 (in %n minute(s))</source>
        <translation>
            <numerusform>gültig bis %1 (noch %n Minute)</numerusform>
            <numerusform>gültig bis %1 (noch %n Minuten)</numerusform>
        </translation>
    </message>
    <message>
        <source>the token endpoint %1</source>
        <translation>dem Token-Endpunkt %1</translation>
    </message>
    <message>
        <source>the issuer %1</source>
        <translation>dem Aussteller %1</translation>
    </message>
    <message>
        <source>no client id</source>
        <translation>keine Client-ID</translation>
    </message>
    <message>
        <source>this build&apos;s client id</source>
        <translation>Client-ID dieses Builds</translation>
    </message>
    <message>
        <source>the account&apos;s client id</source>
        <translation>Client-ID des Kontos</translation>
    </message>
    <message>
        <source>Sign-in</source>
        <translation>Anmeldung</translation>
    </message>
    <message>
        <source>OAuth 2.0 with %1, %2</source>
        <translation>OAuth 2.0 mit %1, %2</translation>
    </message>
    <message>
        <source>Access token</source>
        <translation>Zugriffstoken</translation>
    </message>
    <message>
        <source>from the desktop&apos;s keyring: %1</source>
        <translation>aus dem Schlüsselbund des Desktops: %1</translation>
    </message>
    <message>
        <source>Sign the account in again: the window&apos;s Settings, Sign in..., or skywren-cli accounts sign-in %1.</source>
        <translation>Melden Sie das Konto erneut an: Einstellungen des Fensters, Anmelden..., oder skywren-cli accounts sign-in %1.</translation>
    </message>
    <message>
        <source>Unlock the desktop&apos;s keyring (it holds the account&apos;s sign-in) and try again; skywren-cli never asks to unlock it.</source>
        <translation>Entsperren Sie den Schlüsselbund des Desktops (er enthält die Anmeldung des Kontos) und versuchen Sie es erneut; skywren-cli bittet nie darum, ihn zu entsperren.</translation>
    </message>
    <message>
        <source>The provider no longer takes the account&apos;s sign-in (it was revoked, expired, or the password was changed), or the account was never signed in.</source>
        <translation>Der Anbieter nimmt die Anmeldung des Kontos nicht mehr an (sie wurde widerrufen, ist abgelaufen, oder das Passwort wurde geändert), oder das Konto wurde nie angemeldet.</translation>
    </message>
    <message>
        <source>The provider does not know the client id.</source>
        <translation>Der Anbieter kennt die Client-ID nicht.</translation>
    </message>
    <message>
        <source>The provider&apos;s token endpoint could not be reached: check this computer&apos;s network connection. The check tries again at its next run.</source>
        <translation>Der Token-Endpunkt des Anbieters war nicht erreichbar: Prüfen Sie die Netzwerkverbindung dieses Rechners. Der Abruf versucht es beim nächsten Mal wieder.</translation>
    </message>
    <message>
        <source>The provider&apos;s token endpoint refused to give an access token; its answer is above.</source>
        <translation>Der Token-Endpunkt des Anbieters verweigerte ein Zugriffstoken; seine Antwort steht oben.</translation>
    </message>
    <message>
        <source>unknown: the server has no CAPA, so it offers no SASL log-in</source>
        <translation>unbekannt: Der Server kennt kein CAPA und bietet daher keine SASL-Anmeldung an</translation>
    </message>
    <message>
        <source>the server offers no SASL log-in</source>
        <translation>der Server bietet keine SASL-Anmeldung an</translation>
    </message>
    <message>
        <source>offered: %1</source>
        <translation>angeboten: %1</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keine</translation>
    </message>
    <message>
        <source>Log-in</source>
        <translation>Anmeldung</translation>
    </message>
    <message>
        <source>not tried: no access token (see the step Access token)</source>
        <translation>nicht versucht: kein Zugriffstoken (siehe den Schritt Zugriffstoken)</translation>
    </message>
    <message>
        <source> (its error status: %1)</source>
        <translation> (sein Fehlerstatus: %1)</translation>
    </message>
    <message>
        <source>access token accepted with %1 after a refresh; the token went encrypted</source>
        <translation>Zugriffstoken mit %1 nach einer Erneuerung angenommen; das Token ging verschlüsselt</translation>
    </message>
    <message>
        <source>access token accepted with %1 after a refresh; the token went in plain text</source>
        <translation>Zugriffstoken mit %1 nach einer Erneuerung angenommen; das Token ging im Klartext</translation>
    </message>
    <message>
        <source>access token accepted with %1; the token went encrypted</source>
        <translation>Zugriffstoken mit %1 angenommen; das Token ging verschlüsselt</translation>
    </message>
    <message>
        <source>access token accepted with %1; the token went in plain text</source>
        <translation>Zugriffstoken mit %1 angenommen; das Token ging im Klartext</translation>
    </message>
    <message>
        <source>refreshed: %1</source>
        <translation>erneuert: %1</translation>
    </message>
    <message>
        <source>not tried: the server offers neither OAUTHBEARER nor XOAUTH2</source>
        <translation>nicht versucht: Der Server bietet weder OAUTHBEARER noch XOAUTH2 an</translation>
    </message>
    <message>
        <source>This server does not take OAuth 2.0 access tokens over POP3. Check the server&apos;s name and port; if it takes a password instead, add the account again without --oauth.</source>
        <translation>Dieser Server nimmt über POP3 keine OAuth-2.0-Zugriffstoken an. Prüfen Sie Namen und Port des Servers; nimmt er stattdessen ein Passwort an, fügen Sie das Konto ohne --oauth neu hinzu.</translation>
    </message>
    <message>
        <source>the server refused the log-in with %1%2: %3</source>
        <translation>der Server lehnte die Anmeldung mit %1 ab%2: %3</translation>
    </message>
    <message>
        <source>the server refused the access token with %1, and a refreshed one as well%2: %3</source>
        <translation>der Server lehnte das Zugriffstoken mit %1 ab, ein erneuertes ebenso%2: %3</translation>
    </message>
    <message>
        <source>the server refused the access token with %1%2; a fresh one could not be had: %3</source>
        <translation>der Server lehnte das Zugriffstoken mit %1 ab%2; ein neues war nicht zu bekommen: %3</translation>
    </message>
    <message>
        <source>the server closed the connection during AUTH %1</source>
        <translation>der Server schloss die Verbindung während AUTH %1</translation>
    </message>
    <message>
        <source>Name look-up</source>
        <translation>Namensauflösung</translation>
    </message>
    <message>
        <source>%1 is an address: nothing to look up</source>
        <translation>%1 ist eine Adresse: nichts aufzulösen</translation>
    </message>
    <message>
        <source>%1 has the address %2</source>
        <translation>%1 hat die Adresse %2</translation>
    </message>
    <message>
        <source>%1 has the addresses %2</source>
        <translation>%1 hat die Adressen %2</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>angehalten</translation>
    </message>
    <message>
        <source>the name service gave no answer within %1</source>
        <translation>der Namensdienst antwortete nicht innerhalb von %1</translation>
    </message>
    <message>
        <source>Check that this computer is on line and that its name service (DNS) works, for example by opening a web page.</source>
        <translation>Prüfen Sie, ob dieser Rechner online ist und sein Namensdienst (DNS) funktioniert, zum Beispiel, indem Sie eine Webseite öffnen.</translation>
    </message>
    <message>
        <source>no address for %1 (%2)</source>
        <translation>keine Adresse für %1 (%2)</translation>
    </message>
    <message>
        <source>The server name %1 cannot be found. Check its spelling in the accounts file (skywren-cli accounts list), and that this computer is on line and its name service (DNS) works.</source>
        <translation>Der Servername %1 ist nicht zu finden. Prüfen Sie seine Schreibweise in der Kontendatei (skywren-cli accounts list) und ob dieser Rechner online ist und sein Namensdienst (DNS) funktioniert.</translation>
    </message>
    <message>
        <source>Connection</source>
        <translation>Verbindung</translation>
    </message>
    <message>
        <source>no connection to %1: %2</source>
        <translation>keine Verbindung zu %1: %2</translation>
    </message>
    <message>
        <source>%1 did not answer on port %2. A firewall on the way may drop connections to this port, or the server is down. Check the port: 110 for POP3, 995 for POP3 over TLS.</source>
        <translation>%1 antwortete nicht auf Port %2. Eine Firewall auf dem Weg verwirft vielleicht Verbindungen zu diesem Port, oder der Server ist ausgefallen. Prüfen Sie den Port: 110 für POP3, 995 für POP3 über TLS.</translation>
    </message>
    <message>
        <source>Nothing accepts connections on port %1 of %2. Check the port (110 for POP3, 995 for POP3 over TLS) and that the provider offers POP3 at all.</source>
        <translation>Auf Port %1 von %2 nimmt niemand Verbindungen an. Prüfen Sie den Port (110 für POP3, 995 für POP3 über TLS) und ob der Anbieter überhaupt POP3 anbietet.</translation>
    </message>
    <message>
        <source>%1 cannot be reached. Check this computer&apos;s network connection; a firewall or the network on the way may block it.</source>
        <translation>%1 ist nicht erreichbar. Prüfen Sie die Netzwerkverbindung dieses Rechners; eine Firewall oder das Netzwerk auf dem Weg blockiert sie vielleicht.</translation>
    </message>
    <message>
        <source>connected to %1</source>
        <translation>verbunden mit %1</translation>
    </message>
    <message>
        <source>%1 with %2</source>
        <translation>%1 mit %2</translation>
    </message>
    <message>
        <source>Capabilities after STLS</source>
        <translation>Fähigkeiten nach STLS</translation>
    </message>
    <message>
        <source>Capabilities before log-in</source>
        <translation>Fähigkeiten vor der Anmeldung</translation>
    </message>
    <message>
        <source>the server agreed to encrypt the connection</source>
        <translation>der Server willigte ein, die Verbindung zu verschlüsseln</translation>
    </message>
    <message>
        <source>Encryption</source>
        <translation>Verschlüsselung</translation>
    </message>
    <message>
        <source>none: the server does not offer STLS, so the access token goes to it in plain text, as in the check</source>
        <translation>keine: Der Server bietet kein STLS an, daher geht das Zugriffstoken im Klartext an ihn, wie beim Abruf</translation>
    </message>
    <message>
        <source>none: the server does not offer STLS, so the password goes to it in plain text, as in the check</source>
        <translation>keine: Der Server bietet kein STLS an, daher geht das Passwort im Klartext an ihn, wie beim Abruf</translation>
    </message>
    <message>
        <source>Anybody on the way to %1 can read the access token. Ask the provider for POP3 with STLS or for POP3 over TLS (port 995).</source>
        <translation>Jeder auf dem Weg zu %1 kann das Zugriffstoken lesen. Fragen Sie den Anbieter nach POP3 mit STLS oder nach POP3 über TLS (Port 995).</translation>
    </message>
    <message>
        <source>Anybody on the way to %1 can read the password. Ask the provider for POP3 with STLS or for POP3 over TLS (port 995).</source>
        <translation>Jeder auf dem Weg zu %1 kann das Passwort lesen. Fragen Sie den Anbieter nach POP3 mit STLS oder nach POP3 über TLS (Port 995).</translation>
    </message>
    <message>
        <source>The server seems to offer only TLS 1.0 or 1.1, which are no longer safe; Skywren needs TLS 1.2 or newer. Ask the provider.</source>
        <translation>Der Server scheint nur TLS 1.0 oder 1.1 anzubieten, die nicht mehr sicher sind; Skywren braucht TLS 1.2 oder neuer. Fragen Sie den Anbieter.</translation>
    </message>
    <message>
        <source>Port %1 of %2 speaks plain POP3, not POP3 over TLS. Skywren uses TLS from the first byte on port 995 only; on any other port it asks for STLS.</source>
        <translation>Port %1 von %2 spricht einfaches POP3, nicht POP3 über TLS. Skywren verwendet TLS ab dem ersten Byte nur auf Port 995; auf jedem anderen Port bittet es um STLS.</translation>
    </message>
    <message>
        <source>The connection could not be encrypted, so the password was not sent. Check the port: 995 is POP3 over TLS, 110 is POP3 with STLS.</source>
        <translation>Die Verbindung konnte nicht verschlüsselt werden, daher wurde das Passwort nicht gesendet. Prüfen Sie den Port: 995 ist POP3 über TLS, 110 ist POP3 mit STLS.</translation>
    </message>
    <message>
        <source>subject: %1</source>
        <translation>Inhaber: %1</translation>
    </message>
    <message>
        <source>issuer: %1</source>
        <translation>Aussteller: %1</translation>
    </message>
    <message>
        <source>valid from %1 to %2</source>
        <translation>gültig von %1 bis %2</translation>
    </message>
    <message>
        <source>SHA-256 fingerprint: %1</source>
        <translation>SHA-256-Fingerabdruck: %1</translation>
    </message>
    <message>
        <source>Certificate</source>
        <translation>Zertifikat</translation>
    </message>
    <message>
        <source>verified for %1</source>
        <translation>geprüft für %1</translation>
    </message>
    <message>
        <source>not verified (%1), but it is the one you accepted for this server</source>
        <translation>nicht geprüft (%1), aber es ist das, das Sie für diesen Server angenommen haben</translation>
    </message>
    <message>
        <source>not verified: %1</source>
        <translation>nicht geprüft: %1</translation>
    </message>
    <message>
        <source>The server&apos;s certificate has expired (valid to %1): the provider has to renew it.</source>
        <translation>Das Zertifikat des Servers ist abgelaufen (gültig bis %1): Der Anbieter muss es erneuern.</translation>
    </message>
    <message>
        <source>The server&apos;s certificate is made out to another name (%1). When that name belongs to the same provider, use it as the server name.</source>
        <translation>Das Zertifikat des Servers ist auf einen anderen Namen ausgestellt (%1). Gehört dieser Name zum selben Anbieter, verwenden Sie ihn als Servernamen.</translation>
    </message>
    <message>
        <source>The server&apos;s certificate is not issued by an authority this computer trusts (it is self-signed or from a private authority).</source>
        <translation>Das Zertifikat des Servers stammt nicht von einer Stelle, der dieser Rechner vertraut (es ist selbst signiert oder von einer privaten Stelle).</translation>
    </message>
    <message>
        <source>The password was not sent. If you trust this certificate, compare its SHA-256 fingerprint with the one your provider publishes, then accept it once in the Skywren window; from then on Skywren and skywren-cli accept it for this server.</source>
        <translation>Das Passwort wurde nicht gesendet. Wenn Sie diesem Zertifikat vertrauen, vergleichen Sie seinen SHA-256-Fingerabdruck mit dem, den Ihr Anbieter veröffentlicht, und nehmen Sie es dann einmal im Skywren-Fenster an; von da an nehmen Skywren und skywren-cli es für diesen Server an.</translation>
    </message>
    <message>
        <source>Greeting</source>
        <translation>Begrüßung</translation>
    </message>
    <message>
        <source>not a POP3 welcome: %1</source>
        <translation>keine POP3-Begrüßung: %1</translation>
    </message>
    <message>
        <source>This is an IMAP server (its greeting starts with &quot;* OK&quot;). POP3 is usually on port 110, or 995 over TLS.</source>
        <translation>Dies ist ein IMAP-Server (seine Begrüßung beginnt mit „* OK“). POP3 liegt meist auf Port 110, oder 995 über TLS.</translation>
    </message>
    <message>
        <source>This is an SMTP or FTP server (its greeting starts with &quot;220&quot;). POP3 is usually on port 110, or 995 over TLS.</source>
        <translation>Dies ist ein SMTP- oder FTP-Server (seine Begrüßung beginnt mit „220“). POP3 liegt meist auf Port 110, oder 995 über TLS.</translation>
    </message>
    <message>
        <source>The server refuses the session or is not a POP3 server on this port: see its greeting.</source>
        <translation>Der Server lehnt die Sitzung ab oder ist auf diesem Port kein POP3-Server: siehe seine Begrüßung.</translation>
    </message>
    <message>
        <source>the server closed the connection without a greeting</source>
        <translation>der Server schloss die Verbindung ohne Begrüßung</translation>
    </message>
    <message>
        <source>The server closed the connection at once: it may refuse connections from this network, or be overloaded. Try again later.</source>
        <translation>Der Server schloss die Verbindung sofort: Vielleicht lehnt er Verbindungen aus diesem Netzwerk ab, oder er ist überlastet. Versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>no greeting: %1</source>
        <translation>keine Begrüßung: %1</translation>
    </message>
    <message>
        <source>Port %1 of %2 speaks POP3 over TLS from the first byte. Skywren does that on port 995 only; on any other port it expects plain POP3 and STLS. Use port 995 if the server offers POP3 over TLS there, or its POP3 port with STLS (usually 110).</source>
        <translation>Port %1 von %2 spricht POP3 über TLS ab dem ersten Byte. Skywren tut das nur auf Port 995; auf jedem anderen Port erwartet es einfaches POP3 und STLS. Verwenden Sie Port 995, wenn der Server dort POP3 über TLS anbietet, oder seinen POP3-Port mit STLS (meist 110).</translation>
    </message>
    <message>
        <source>The server took the connection but said nothing. It may not be a POP3 server on this port, or it is overloaded: try again later.</source>
        <translation>Der Server nahm die Verbindung an, sagte aber nichts. Vielleicht ist er auf diesem Port kein POP3-Server, oder er ist überlastet: Versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>the server does not answer CAPA (%1): it is older than RFC 2449, so what it supports is tried instead</source>
        <translation>der Server beantwortet CAPA nicht (%1): Er ist älter als RFC 2449, daher wird stattdessen ausprobiert, was er unterstützt</translation>
    </message>
    <message>
        <source>%1 and %2 more</source>
        <translation>%1 und %2 weitere</translation>
    </message>
    <message>
        <source>none listed</source>
        <translation>keine aufgeführt</translation>
    </message>
    <message>
        <source>CAPA failed: %1</source>
        <translation>CAPA fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>refused: %1</source>
        <translation>abgelehnt: %1</translation>
    </message>
    <message>
        <source>the server closed the connection</source>
        <translation>der Server schloss die Verbindung</translation>
    </message>
    <message>
        <source>The server lists STLS but did not encrypt the connection, so the password was not sent; Skywren never falls back to plain text. Try again later, or ask the provider; POP3 over TLS on port 995 is another way.</source>
        <translation>Der Server führt STLS auf, hat die Verbindung aber nicht verschlüsselt, daher wurde das Passwort nicht gesendet; Skywren weicht nie auf Klartext aus. Versuchen Sie es später erneut, oder fragen Sie den Anbieter; POP3 über TLS auf Port 995 ist ein anderer Weg.</translation>
    </message>
    <message>
        <source>%1 offered STLS before and does not now: the password was not sent</source>
        <translation>%1 bot früher STLS an und jetzt nicht: Das Passwort wurde nicht gesendet</translation>
    </message>
    <message>
        <source>Somebody between this computer and the server may be taking the offer of encryption away to read the password. Try again from another network. If the provider has really stopped offering STLS, &quot;skywren -u&quot; makes Skywren forget what it remembers about servers (also accepted certificates).</source>
        <translation>Vielleicht entfernt jemand zwischen diesem Rechner und dem Server das Angebot der Verschlüsselung, um das Passwort mitzulesen. Versuchen Sie es aus einem anderen Netzwerk. Hat der Anbieter STLS wirklich abgeschafft, lässt „skywren -u“ Skywren vergessen, was es sich über Server gemerkt hat (auch angenommene Zertifikate).</translation>
    </message>
    <message>
        <source>not tried: no password (see the step Password)</source>
        <translation>nicht versucht: kein Passwort (siehe den Schritt Passwort)</translation>
    </message>
    <message>
        <source>the account has no user name in the accounts file: the log-in was not tried</source>
        <translation>das Konto hat keinen Benutzernamen in der Kontendatei: Die Anmeldung wurde nicht versucht</translation>
    </message>
    <message>
        <source>the account has no password in the accounts file: the log-in was not tried</source>
        <translation>das Konto hat kein Passwort in der Kontendatei: Die Anmeldung wurde nicht versucht</translation>
    </message>
    <message>
        <source>Enter the account again with its user name and password (the window&apos;s Settings, or skywren-cli accounts remove and add).</source>
        <translation>Tragen Sie das Konto mit Benutzername und Passwort neu ein (Einstellungen des Fensters, oder skywren-cli accounts remove und add).</translation>
    </message>
    <message>
        <source>the password holds a line break or a zero byte: the log-in was not tried</source>
        <translation>das Passwort enthält einen Zeilenumbruch oder ein Nullbyte: Die Anmeldung wurde nicht versucht</translation>
    </message>
    <message>
        <source>the user name holds a line break or a zero byte: the log-in was not tried</source>
        <translation>der Benutzername enthält einen Zeilenumbruch oder ein Nullbyte: Die Anmeldung wurde nicht versucht</translation>
    </message>
    <message>
        <source>The accounts file holds a damaged user name or password: enter the account again.</source>
        <translation>Die Kontendatei enthält einen beschädigten Benutzernamen oder ein beschädigtes Passwort: Tragen Sie das Konto neu ein.</translation>
    </message>
    <message>
        <source>the server refused the log-in: %1</source>
        <translation>der Server lehnte die Anmeldung ab: %1</translation>
    </message>
    <message>
        <source>the server refused the user name: %1</source>
        <translation>der Server lehnte den Benutzernamen ab: %1</translation>
    </message>
    <message>
        <source>the server closed the connection after %1</source>
        <translation>der Server schloss die Verbindung nach %1</translation>
    </message>
    <message>
        <source>user name and password accepted; the password went encrypted</source>
        <translation>Benutzername und Passwort angenommen; das Passwort ging verschlüsselt</translation>
    </message>
    <message>
        <source>user name and password accepted; the password went in plain text</source>
        <translation>Benutzername und Passwort angenommen; das Passwort ging im Klartext</translation>
    </message>
    <message>
        <source>Mailbox</source>
        <translation>Postfach</translation>
    </message>
    <message>
        <source>the server refused STAT: %1</source>
        <translation>der Server lehnte STAT ab: %1</translation>
    </message>
    <message numerus="yes">
        <source>%n message(s)</source>
        <translation>
            <numerusform>%n Nachricht</numerusform>
            <numerusform>%n Nachrichten</numerusform>
        </translation>
    </message>
    <message>
        <source>%1, 1 byte</source>
        <translation>%1, 1 Byte</translation>
    </message>
    <message>
        <source>%1, %2 bytes</source>
        <translation>%1, %2 Byte</translation>
    </message>
    <message>
        <source>not supported: %1</source>
        <translation>nicht unterstützt: %1</translation>
    </message>
    <message>
        <source>Without unique ids (UIDL) the check lists this account&apos;s messages without them, and skywren-cli delete cannot delete from it.</source>
        <translation>Ohne eindeutige Kennungen (UIDL) listet der Abruf die Nachrichten dieses Kontos ohne sie auf, und skywren-cli delete kann daraus nichts löschen.</translation>
    </message>
    <message numerus="yes">
        <source>supported, but %1 of %n id(s) are not what RFC 1939 allows (1 to 70 visible characters)</source>
        <translation>
            <numerusform>unterstützt, aber %1 von %n Kennung entsprechen nicht RFC 1939 (1 bis 70 sichtbare Zeichen)</numerusform>
            <numerusform>unterstützt, aber %1 von %n Kennungen entsprechen nicht RFC 1939 (1 bis 70 sichtbare Zeichen)</numerusform>
        </translation>
    </message>
    <message>
        <source>Messages without a usable unique id cannot be deleted with skywren-cli delete.</source>
        <translation>Nachrichten ohne brauchbare eindeutige Kennung kann skywren-cli delete nicht löschen.</translation>
    </message>
    <message numerus="yes">
        <source>supported: %n unique id(s)</source>
        <translation>
            <numerusform>unterstützt: %n eindeutige Kennung</numerusform>
            <numerusform>unterstützt: %n eindeutige Kennungen</numerusform>
        </translation>
    </message>
    <message>
        <source>the header of message 1 could not be read: %1</source>
        <translation>der Kopf von Nachricht 1 war nicht zu lesen: %1</translation>
    </message>
    <message>
        <source>The check reads every message&apos;s header with TOP and its size with LIST; this server refuses that, so the check of this account fails. Ask the provider.</source>
        <translation>Der Abruf liest den Kopf jeder Nachricht mit TOP und ihre Größe mit LIST; dieser Server verweigert das, daher schlägt der Abruf dieses Kontos fehl. Fragen Sie den Anbieter.</translation>
    </message>
    <message>
        <source>supported: the header of message 1 was read</source>
        <translation>unterstützt: Der Kopf von Nachricht 1 wurde gelesen</translation>
    </message>
    <message>
        <source>listed (not tried: the mailbox is empty)</source>
        <translation>aufgeführt (nicht versucht: Das Postfach ist leer)</translation>
    </message>
    <message>
        <source>not listed (not tried: the mailbox is empty); the check needs it once a message arrives</source>
        <translation>nicht aufgeführt (nicht versucht: Das Postfach ist leer); der Abruf braucht es, sobald eine Nachricht ankommt</translation>
    </message>
    <message>
        <source>not tried: the mailbox is empty and the server has no CAPA</source>
        <translation>nicht versucht: Das Postfach ist leer, und der Server kennt kein CAPA</translation>
    </message>
    <message>
        <source>unknown: the server has no CAPA (the check then asks about one message at a time)</source>
        <translation>unbekannt: Der Server kennt kein CAPA (der Abruf fragt dann nach einer Nachricht nach der anderen)</translation>
    </message>
    <message>
        <source>offered: the check sends the questions about many messages at once</source>
        <translation>angeboten: Der Abruf sendet die Fragen zu vielen Nachrichten auf einmal</translation>
    </message>
    <message>
        <source>not offered: the check asks about one message at a time (slower with many messages)</source>
        <translation>nicht angeboten: Der Abruf fragt nach einer Nachricht nach der anderen (langsamer bei vielen Nachrichten)</translation>
    </message>
    <message>
        <source>Log-out</source>
        <translation>Abmeldung</translation>
    </message>
    <message>
        <source>The server did not end the session properly; the check of this account fails at its end.</source>
        <translation>Der Server beendete die Sitzung nicht ordentlich; der Abruf dieses Kontos schlägt an seinem Ende fehl.</translation>
    </message>
    <message>
        <source>The server answers too slowly: the whole diagnosis may take three times the time-out. Try again later, or with a longer --timeout.</source>
        <translation>Der Server antwortet zu langsam: Die ganze Diagnose darf höchstens dreimal die Zeitgrenze dauern. Versuchen Sie es später erneut, oder mit einem längeren --timeout.</translation>
    </message>
    <message>
        <source>The server stopped answering, closed the connection or sent what no POP3 server sends in the middle of the session. Try again later; a slow server may need a longer --timeout.</source>
        <translation>Der Server hörte auf zu antworten, schloss die Verbindung oder sandte mitten in der Sitzung, was kein POP3-Server sendet. Versuchen Sie es später erneut; ein langsamer Server braucht vielleicht einen längeren --timeout.</translation>
    </message>
    <message>
        <source>The server says another program is logged in to this mailbox right now ([IN-USE]). Close it, or wait until it has finished, and try again.</source>
        <translation>Der Server meldet, dass gerade ein anderes Programm an diesem Postfach angemeldet ist ([IN-USE]). Schließen Sie es oder warten Sie, bis es fertig ist, und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>The server allows log-ins only every so often ([LOGIN-DELAY]): check this account less often.</source>
        <translation>Der Server erlaubt Anmeldungen nur in gewissen Abständen ([LOGIN-DELAY]): Rufen Sie dieses Konto seltener ab.</translation>
    </message>
    <message>
        <source>The server reports a passing problem of its own ([SYS/TEMP]): try again later.</source>
        <translation>Der Server meldet ein vorübergehendes eigenes Problem ([SYS/TEMP]): Versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>The server reports a lasting problem of its own ([SYS/PERM]): ask the provider.</source>
        <translation>Der Server meldet ein dauerhaftes eigenes Problem ([SYS/PERM]): Fragen Sie den Anbieter.</translation>
    </message>
    <message>
        <source>The server says the user name or the password is wrong ([AUTH]).</source>
        <translation>Der Server meldet, dass der Benutzername oder das Passwort falsch ist ([AUTH]).</translation>
    </message>
    <message>
        <source>The server offers OAuth2 log-ins (SASL XOAUTH2 or OAUTHBEARER). A server that accepts only OAuth2 refuses user name and password whatever the password: add the account with skywren-cli accounts add ... --oauth PROVIDER and sign it in (skywren-cli accounts sign-in).</source>
        <translation>Der Server bietet OAuth2-Anmeldungen an (SASL XOAUTH2 oder OAUTHBEARER). Ein Server, der nur OAuth2 annimmt, lehnt Benutzername und Passwort ab, wie auch immer das Passwort lautet: Fügen Sie das Konto mit skywren-cli accounts add ... --oauth PROVIDER hinzu und melden Sie es an (skywren-cli accounts sign-in).</translation>
    </message>
    <message>
        <source>The server does not list USER among its capabilities: it may not take a user name and password at all.</source>
        <translation>Der Server führt USER nicht unter seinen Fähigkeiten auf: Vielleicht nimmt er überhaupt keinen Benutzernamen und kein Passwort an.</translation>
    </message>
    <message>
        <source>The server refused the access token. The user name must be the mailbox the token was given for (usually the whole address); the provider must allow POP3 for the mailbox (Microsoft 365: its administrator), and the account&apos;s scope must cover POP3 access.</source>
        <translation>Der Server lehnte das Zugriffstoken ab. Der Benutzername muss das Postfach sein, für das das Token ausgestellt wurde (meist die ganze Adresse); der Anbieter muss POP3 für das Postfach erlauben (Microsoft 365: sein Administrator), und der Geltungsbereich (Scope) des Kontos muss den POP3-Zugriff umfassen.</translation>
    </message>
    <message>
        <source>Check the user name and the password in the accounts file: the password is case-sensitive, many providers want the whole e-mail address as the user name, and some an app password instead of the account&apos;s own.</source>
        <translation>Prüfen Sie Benutzername und Passwort in der Kontendatei: Beim Passwort zählt die Groß- und Kleinschreibung, viele Anbieter wollen die ganze E-Mail-Adresse als Benutzernamen, und manche ein App-Passwort statt des eigenen Passworts des Kontos.</translation>
    </message>
</context>
<context>
    <name>mail</name>
    <message>
        <source>with unique id %1</source>
        <translation>mit der eindeutigen Kennung %1</translation>
    </message>
    <message>
        <source>Skipping message %1 from account: %2 (no longer on the server as listed)</source>
        <translation>Überspringe Nachricht %1 von Konto: %2 (nicht mehr wie gelistet auf dem Server)</translation>
    </message>
    <message>
        <source>Connecting to server: </source>
        <translation>Verbinde mit Server: </translation>
    </message>
    <message>
        <source>Deleting message %1 from account: %2</source>
        <translation>Lösche Nachricht %1 von Konto: %2</translation>
    </message>
    <message>
        <source>Message %1 of %2 could not be deleted: %3</source>
        <translation>Nachricht %1 von %2 konnte nicht gelöscht werden: %3</translation>
    </message>
    <message>
        <source>Receiving message ...</source>
        <translation>Empfange Nachricht ...</translation>
    </message>
    <message>
        <source>Receiving message %1 of %2 ...</source>
        <translation>Empfange Nachricht %1 von %2 ...</translation>
    </message>
    <message>
        <source>No preview: the account %1 is not in the accounts file</source>
        <translation>Keine Vorschau: Das Konto %1 steht nicht in der Kontendatei</translation>
    </message>
    <message>
        <source>No preview: the message is no longer on the server as listed</source>
        <translation>Keine Vorschau: Die Nachricht ist nicht mehr wie gelistet auf dem Server</translation>
    </message>
    <message>
        <source>No preview:</source>
        <translation>Keine Vorschau:</translation>
    </message>
    <message>
        <source>Sign in with the Settings&apos; &quot;Sign in...&quot;, or: skywren-cli accounts sign-in %1</source>
        <translation>Melden Sie sich mit „Anmelden...“ in den Einstellungen an, oder: skywren-cli accounts sign-in %1</translation>
    </message>
    <message>
        <source>%1 answered %2</source>
        <translation>%1 antwortete %2</translation>
    </message>
    <message>
        <source>%1 answered %2 %3</source>
        <translation>%1 antwortete %2 %3</translation>
    </message>
    <message>
        <source>%1, to %2</source>
        <translation>%1, weiter zu %2</translation>
    </message>
    <message>
        <source>%1 sent the request on to %2, which was not followed (%3)</source>
        <translation>%1 leitete die Anfrage an %2 weiter; dem wurde nicht gefolgt (%3)</translation>
    </message>
    <message>
        <source>More than %1 redirects; the last was not followed</source>
        <translation>Mehr als %1 Weiterleitungen; der letzten wurde nicht gefolgt</translation>
    </message>
    <message>
        <source>No answer from %1: the time for unsubscribing ran out</source>
        <translation>Keine Antwort von %1: Die Zeit für das Abmelden ist abgelaufen</translation>
    </message>
    <message>
        <source>No answer from %1 in time</source>
        <translation>Keine Antwort von %1 in der vorgesehenen Zeit</translation>
    </message>
    <message>
        <source>No answer from %1: %2</source>
        <translation>Keine Antwort von %1: %2</translation>
    </message>
    <message>
        <source>The certificate of %1 could not be verified (%2); nothing was sent</source>
        <translation>Das Zertifikat von %1 konnte nicht geprüft werden (%2); nichts wurde gesendet</translation>
    </message>
    <message>
        <source>%1 did not answer in HTTP: %2</source>
        <translation>%1 antwortete nicht mit HTTP: %2</translation>
    </message>
    <message>
        <source>%1 sent an answer with more than %2 header lines</source>
        <translation>%1 sandte eine Antwort mit mehr als %2 Kopfzeilen</translation>
    </message>
    <message>
        <source>%1 sent a line longer than 65,536 bytes</source>
        <translation>%1 sandte eine Zeile, die länger als 65.536 Byte ist</translation>
    </message>
    <message>
        <source>%1 closed the connection before its answer was complete</source>
        <translation>%1 schloss die Verbindung, bevor die Antwort vollständig war</translation>
    </message>
    <message>
        <source>the address is longer than 4,096 bytes</source>
        <translation>die Adresse ist länger als 4.096 Byte</translation>
    </message>
    <message>
        <source>the address holds blanks, control characters or characters outside ASCII</source>
        <translation>die Adresse enthält Leerzeichen, Steuerzeichen oder Zeichen außerhalb von ASCII</translation>
    </message>
    <message>
        <source>not a valid address</source>
        <translation>keine gültige Adresse</translation>
    </message>
    <message>
        <source>not an https address</source>
        <translation>keine https-Adresse</translation>
    </message>
    <message>
        <source>the address holds a user name or password</source>
        <translation>die Adresse enthält einen Benutzernamen oder ein Passwort</translation>
    </message>
    <message>
        <source>the address names no host</source>
        <translation>die Adresse nennt keinen Host</translation>
    </message>
    <message>
        <source>the port is out of range</source>
        <translation>der Port liegt außerhalb des gültigen Bereichs</translation>
    </message>
    <message>
        <source>Nothing was sent to %1: %2</source>
        <translation>Nichts wurde an %1 gesendet: %2</translation>
    </message>
    <message>
        <source>Latin</source>
        <translation>Lateinisch</translation>
    </message>
    <message>
        <source>Cyrillic</source>
        <translation>Kyrillisch</translation>
    </message>
    <message>
        <source>Greek</source>
        <translation>Griechisch</translation>
    </message>
    <message>
        <source>Armenian</source>
        <translation>Armenisch</translation>
    </message>
    <message>
        <source>Hebrew</source>
        <translation>Hebräisch</translation>
    </message>
    <message>
        <source>Arabic</source>
        <translation>Arabisch</translation>
    </message>
    <message>
        <source>Georgian</source>
        <translation>Georgisch</translation>
    </message>
    <message>
        <source>Cherokee</source>
        <translation>Cherokee</translation>
    </message>
    <message>
        <source>Han</source>
        <translation>Han</translation>
    </message>
    <message>
        <source>Hiragana</source>
        <translation>Hiragana</translation>
    </message>
    <message>
        <source>Katakana</source>
        <translation>Katakana</translation>
    </message>
    <message>
        <source>Hangul</source>
        <translation>Hangul</translation>
    </message>
    <message>
        <source>Bopomofo</source>
        <translation>Bopomofo</translation>
    </message>
    <message>
        <source>Thai</source>
        <translation>Thai</translation>
    </message>
    <message>
        <source>Devanagari</source>
        <translation>Devanagari</translation>
    </message>
    <message>
        <source>another script</source>
        <translation>eine andere Schrift</translation>
    </message>
    <message>
        <source>The receiving server</source>
        <translation>Der empfangende Server</translation>
    </message>
    <message>
        <source>%1 reports that the sender&apos;s domain failed its DMARC check (dmarc=fail)</source>
        <translation>%1 meldet, dass die Domain des Absenders ihre DMARC-Prüfung nicht bestanden hat (dmarc=fail)</translation>
    </message>
    <message>
        <source>%1 reports that the sending server is not allowed to send for the domain (spf=fail)</source>
        <translation>%1 meldet, dass der sendende Server nicht für die Domain senden darf (spf=fail)</translation>
    </message>
    <message>
        <source>%1 reports a signature that does not match the message (dkim=fail)</source>
        <translation>%1 meldet eine Signatur, die nicht zur Nachricht passt (dkim=fail)</translation>
    </message>
    <message>
        <source>The sender&apos;s name shows the address %1, but the message comes from %2</source>
        <translation>Der Name des Absenders zeigt die Adresse %1, aber die Nachricht kommt von %2</translation>
    </message>
    <message>
        <source>Replies go to %1, not to the sender&apos;s domain %2</source>
        <translation>Antworten gehen an %1, nicht an die Domain des Absenders %2</translation>
    </message>
    <message>
        <source>The sender&apos;s domain %1 is written in punycode; it reads %2</source>
        <translation>Die Domain des Absenders %1 ist in Punycode geschrieben; sie lautet %2</translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <translation>%1 und %2</translation>
    </message>
    <message>
        <source>The sender&apos;s domain %1 mixes %2 letters</source>
        <translation>Die Domain des Absenders %1 mischt Buchstaben der Schriften %2</translation>
    </message>
    <message>
        <source>The sender and the subject hold characters that reverse the direction of the text (%1)</source>
        <translation>Absender und Betreff enthalten Zeichen, die die Schreibrichtung umkehren (%1)</translation>
    </message>
    <message>
        <source>The sender holds characters that reverse the direction of the text (%1)</source>
        <translation>Der Absender enthält Zeichen, die die Schreibrichtung umkehren (%1)</translation>
    </message>
    <message>
        <source>The subject holds characters that reverse the direction of the text (%1)</source>
        <translation>Der Betreff enthält Zeichen, die die Schreibrichtung umkehren (%1)</translation>
    </message>
    <message>
        <source>The sender and the subject hold invisible or control characters (%1)</source>
        <translation>Absender und Betreff enthalten unsichtbare Zeichen oder Steuerzeichen (%1)</translation>
    </message>
    <message>
        <source>The sender holds invisible or control characters (%1)</source>
        <translation>Der Absender enthält unsichtbare Zeichen oder Steuerzeichen (%1)</translation>
    </message>
    <message>
        <source>The subject holds invisible or control characters (%1)</source>
        <translation>Der Betreff enthält unsichtbare Zeichen oder Steuerzeichen (%1)</translation>
    </message>
</context>
<context>
    <name>net</name>
    <message>
        <source>Initializaton of windows sockets failed</source>
        <translation>Initialisierung der Sockets fehlgeschlagen</translation>
    </message>
    <message>
        <source>Socket readln aborted</source>
        <translation>Lesen vom Socket abgebrochen</translation>
    </message>
    <message>
        <source>TLS error: %1</source>
        <translation>TLS-Fehler: %1</translation>
    </message>
    <message>
        <source>Host Lookup Failed</source>
        <translation>Namensauflösung fehlgeschlagen</translation>
    </message>
    <message>
        <source>Host Lookup Timed Out</source>
        <translation>Zeitüberschreitung bei der Namensauflösung</translation>
    </message>
    <message>
        <source>Host Lookup Canceled</source>
        <translation>Namensauflösung abgebrochen</translation>
    </message>
    <message>
        <source>Already connected</source>
        <translation>Bereits verbunden</translation>
    </message>
    <message>
        <source>Null Remote Address</source>
        <translation>Keine Gegenadresse</translation>
    </message>
    <message>
        <source>Connection Timed out</source>
        <translation>Zeitüberschreitung beim Verbinden</translation>
    </message>
    <message>
        <source>Connection Canceled</source>
        <translation>Verbindung abgebrochen</translation>
    </message>
    <message>
        <source>Connection Failed</source>
        <translation>Verbindung fehlgeschlagen</translation>
    </message>
    <message>
        <source>Socket send aborted</source>
        <translation>Senden über den Socket abgebrochen</translation>
    </message>
    <message>
        <source>The connection is already encrypted</source>
        <translation>Die Verbindung ist bereits verschlüsselt</translation>
    </message>
    <message>
        <source>%1 sent data before the TLS handshake</source>
        <translation>%1 sandte Daten vor dem TLS-Handshake</translation>
    </message>
    <message>
        <source>TLS handshake with %1 failed: the connection was closed</source>
        <translation>TLS-Handshake mit %1 fehlgeschlagen: Die Verbindung wurde geschlossen</translation>
    </message>
    <message>
        <source>TLS handshake with %1 failed: %2</source>
        <translation>TLS-Handshake mit %1 fehlgeschlagen: %2</translation>
    </message>
    <message>
        <source>TLS handshake with %1 timed out</source>
        <translation>Zeitüberschreitung beim TLS-Handshake mit %1</translation>
    </message>
    <message>
        <source>TLS handshake with %1 canceled</source>
        <translation>TLS-Handshake mit %1 abgebrochen</translation>
    </message>
    <message>
        <source>The certificate of %1 could not be verified (%2)</source>
        <translation>Das Zertifikat von %1 konnte nicht geprüft werden (%2)</translation>
    </message>
    <message>
        <source>The certificate of %1 could not be verified (%2); its SHA-256 fingerprint is %3. Accepting it once in the Skywren window trusts it for this server.</source>
        <translation>Das Zertifikat von %1 konnte nicht geprüft werden (%2); sein SHA-256-Fingerabdruck ist %3. Wenn Sie es einmal im Skywren-Fenster annehmen, gilt es für diesen Server als vertrauenswürdig.</translation>
    </message>
    <message>
        <source>The connection to %1 was closed</source>
        <translation>Die Verbindung zu %1 wurde geschlossen</translation>
    </message>
    <message>
        <source>The certificate of %1 was not accepted (%2)</source>
        <translation>Das Zertifikat von %1 wurde nicht angenommen (%2)</translation>
    </message>
    <message>
        <source>Line from the server longer than %1 bytes</source>
        <translation>Zeile vom Server länger als %1 Byte</translation>
    </message>
</context>
<context>
    <name>notice</name>
    <message>
        <source>(no sender)</source>
        <translation>(kein Absender)</translation>
    </message>
    <message>
        <source>(no subject)</source>
        <translation>(kein Betreff)</translation>
    </message>
    <message numerus="yes">
        <source>and %n more</source>
        <translation>
            <numerusform>und %n weitere</numerusform>
            <numerusform>und %n weitere</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>pop3</name>
    <message>
        <source>The server lists no SASL log-ins in its capabilities, so it takes no OAuth 2.0 access token; nothing was sent</source>
        <translation>Der Server nennt in seinen Fähigkeiten keine SASL-Anmeldung und nimmt daher kein OAuth-2.0-Zugriffstoken an; nichts wurde gesendet</translation>
    </message>
    <message>
        <source>The server takes no OAuth 2.0 access token: its SASL log-ins are %1, not XOAUTH2 or OAUTHBEARER; nothing was sent</source>
        <translation>Der Server nimmt kein OAuth-2.0-Zugriffstoken an: Seine SASL-Anmeldungen sind %1, nicht XOAUTH2 oder OAUTHBEARER; nichts wurde gesendet</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>unbekannter Fehler</translation>
    </message>
    <message>
        <source>The message is larger than %1 MiB</source>
        <translation>Die Nachricht ist größer als %1 MiB</translation>
    </message>
    <message>
        <source>The connection ended before the whole message arrived</source>
        <translation>Die Verbindung endete, bevor die ganze Nachricht angekommen war</translation>
    </message>
    <message>
        <source>the message is multipart but names no boundary</source>
        <translation>die Nachricht ist mehrteilig, nennt aber keine Grenze (boundary)</translation>
    </message>
    <message>
        <source>no line of the message is the boundary its header names</source>
        <translation>keine Zeile der Nachricht ist die Grenze, die ihr Kopf nennt</translation>
    </message>
    <message>
        <source>The message&apos;s first lines are larger than 4 MiB</source>
        <translation>Die ersten Zeilen der Nachricht sind größer als 4 MiB</translation>
    </message>
    <message>
        <source>Connection closed while reading the message&apos;s first lines</source>
        <translation>Verbindung beim Lesen der ersten Zeilen der Nachricht geschlossen</translation>
    </message>
    <message>
        <source>Connection closed</source>
        <translation>Verbindung geschlossen</translation>
    </message>
    <message>
        <source>The command contains a line break or a zero byte; nothing was sent</source>
        <translation>Der Befehl enthält einen Zeilenumbruch oder ein Nullbyte; nichts wurde gesendet</translation>
    </message>
    <message>
        <source>The response contains a line break or a zero byte; nothing was sent</source>
        <translation>Die Antwort enthält einen Zeilenumbruch oder ein Nullbyte; nichts wurde gesendet</translation>
    </message>
    <message>
        <source>The user name contains a line break or a zero byte; nothing was sent</source>
        <translation>Der Benutzername enthält einen Zeilenumbruch oder ein Nullbyte; nichts wurde gesendet</translation>
    </message>
    <message>
        <source>The password contains a line break or a zero byte; nothing was sent</source>
        <translation>Das Passwort enthält einen Zeilenumbruch oder ein Nullbyte; nichts wurde gesendet</translation>
    </message>
    <message>
        <source>The server name contains a line break or a zero byte; nothing was sent</source>
        <translation>Der Servername enthält einen Zeilenumbruch oder ein Nullbyte; nichts wurde gesendet</translation>
    </message>
    <message>
        <source>%1 no longer offers encryption; the password was not sent</source>
        <translation>%1 bietet keine Verschlüsselung mehr an; das Passwort wurde nicht gesendet</translation>
    </message>
    <message>
        <source>%1 refused to encrypt the connection: %2</source>
        <translation>%1 lehnte es ab, die Verbindung zu verschlüsseln: %2</translation>
    </message>
    <message>
        <source>The server&apos;s answer to STAT is not a message count: %1</source>
        <translation>Die Antwort des Servers auf STAT ist keine Nachrichtenanzahl: %1</translation>
    </message>
    <message>
        <source>The capability list of %1 does not end</source>
        <translation>Die Liste der Fähigkeiten von %1 endet nicht</translation>
    </message>
    <message>
        <source>Connection closed while reading the unique-id listing</source>
        <translation>Verbindung beim Lesen der Liste der eindeutigen Kennungen geschlossen</translation>
    </message>
    <message>
        <source>Authentication failed</source>
        <translation>Anmeldung fehlgeschlagen</translation>
    </message>
    <message>
        <source>Connection closed while reading the message header</source>
        <translation>Verbindung beim Lesen des Nachrichtenkopfs geschlossen</translation>
    </message>
    <message>
        <source>Message header larger than 1 MiB</source>
        <translation>Nachrichtenkopf größer als 1 MiB</translation>
    </message>
    <message>
        <source>The connection to the server is in use by another operation</source>
        <translation>Die Verbindung zum Server wird von einem anderen Vorgang benutzt</translation>
    </message>
</context>
<context>
    <name>skywren</name>
    <message>
        <source>--autostart needs on or off</source>
        <translation>--autostart braucht on oder off</translation>
    </message>
    <message>
        <source>--autostart needs on or off, not &apos;%1&apos;</source>
        <translation>--autostart braucht on oder off, nicht &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--accounts needs the name of an accounts file</source>
        <translation>--accounts braucht den Namen einer Kontendatei</translation>
    </message>
    <message>
        <source>%1 must be the first argument</source>
        <translation>%1 muss das erste Argument sein</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 braucht einen Wert</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>unbekannte Option &apos;%1&apos;</translation>
    </message>
    <message>
        <source>Usage: skywren [--minimized] [--accounts FILE]
       skywren --autostart on|off [--accounts FILE]
       skywren -u | -U
       skywren --help | --version

Skywren, a POP3 mail checker for the notification area. Its accounts file is
Ferrolin.dat in the folder it is started in when there is one there, else
$XDG_CONFIG_HOME/skywren/Ferrolin.dat (~/.config/skywren/Ferrolin.dat).

  --accounts FILE    work on this accounts file
  --minimized        start with the window hidden: only the icon in the notification
                     area (where the desktop has none, the window starts minimised)
  --autostart on     start Skywren at log-in, minimised, with this accounts file
  --autostart off    no longer start it at log-in
  -u, -U             remove the stored settings (not the accounts file) and end
  -h, --help         show this text and end
  --version          show the version and end

When Skywren already runs in this session, starting it again shows its window.
Exit status: 0 success, 1 failure, 2 wrong usage.
</source>
        <translation>Aufruf: skywren [--minimized] [--accounts DATEI]
        skywren --autostart on|off [--accounts DATEI]
        skywren -u | -U
        skywren --help | --version

Skywren, ein POP3-Mailprüfer für den Infobereich. Seine Kontendatei ist Ferrolin.dat
im Ordner, in dem es gestartet wird, wenn dort eine ist, sonst
$XDG_CONFIG_HOME/skywren/Ferrolin.dat (~/.config/skywren/Ferrolin.dat).

  --accounts DATEI   mit dieser Kontendatei arbeiten
  --minimized        mit verborgenem Fenster starten: nur das Symbol im Infobereich
                     (wo der Desktop keinen hat, startet das Fenster minimiert)
  --autostart on     Skywren bei der Anmeldung minimiert starten, mit dieser Kontendatei
  --autostart off    es nicht mehr bei der Anmeldung starten
  -u, -U             die gespeicherten Einstellungen entfernen (nicht die Kontendatei)
                     und enden
  -h, --help         diesen Text zeigen und enden
  --version          die Version zeigen und enden

Läuft Skywren schon in dieser Sitzung, zeigt ein weiterer Start sein Fenster.
Exit-Status: 0 Erfolg, 1 Fehler, 2 falscher Aufruf.
</translation>
    </message>
    <message>
        <source>This list takes unsubscriptions by mail only; Skywren sends no mail for you</source>
        <translation>Diese Liste nimmt Abmeldungen nur per Mail an; Skywren sendet keine Mail für Sie</translation>
    </message>
    <message>
        <source>This list offers only a web page to leave it; Skywren opens no page from a message</source>
        <translation>Diese Liste bietet zum Abmelden nur eine Webseite; Skywren öffnet keine Seite aus einer Nachricht</translation>
    </message>
    <message>
        <source>No program on this desktop opens mail files (message/rfc822)</source>
        <translation>Kein Programm auf diesem Desktop öffnet Mail-Dateien (message/rfc822)</translation>
    </message>
    <message>
        <source>Uninstalling</source>
        <translation>Deinstalliere</translation>
    </message>
    <message>
        <source>Enter your password</source>
        <translation>Geben Sie Ihr Passwort ein</translation>
    </message>
    <message>
        <source>Invalid password</source>
        <translation>Ungültiges Passwort</translation>
    </message>
    <message>
        <source>Skywren starts at log-in, minimised, with the accounts file %1 (%2)</source>
        <translation>Skywren startet bei der Anmeldung minimiert, mit der Kontendatei %1 (%2)</translation>
    </message>
    <message>
        <source>Skywren no longer starts at log-in</source>
        <translation>Skywren startet nicht mehr bei der Anmeldung</translation>
    </message>
    <message>
        <source>Try &apos;skywren --help&apos; for more information.</source>
        <translation>Mehr dazu mit &apos;skywren --help&apos;.</translation>
    </message>
    <message>
        <source>no display to show the window on (%1); skywren-cli checks the mail without one</source>
        <translation>keine Anzeige für das Fenster (%1); skywren-cli ruft die Post ohne eine ab</translation>
    </message>
    <message>
        <source>Skywren already runs in this session but does not answer:</source>
        <translation>Skywren läuft schon in dieser Sitzung, antwortet aber nicht:</translation>
    </message>
    <message>
        <source>You&apos;ve got mail !</source>
        <translation>Sie haben Post!</translation>
    </message>
    <message>
        <source>Error opening message file.</source>
        <translation>Fehler beim Öffnen der Nachrichtendatei.</translation>
    </message>
    <message>
        <source>&amp;Yes</source>
        <translation>&amp;Ja</translation>
    </message>
    <message>
        <source>&amp;No</source>
        <translation>&amp;Nein</translation>
    </message>
    <message>
        <source>Accounts file corrupt.</source>
        <translation>Kontendatei beschädigt.</translation>
    </message>
    <message>
        <source>Error reading from file.<byte value="xd"/>
Configure your mail account(s).</source>
        <translation>Fehler beim Lesen der Datei.<byte value="xd"/>
Richten Sie Ihre Mailkonten ein.</translation>
    </message>
    <message>
        <source>File corrupted</source>
        <translation>Datei beschädigt</translation>
    </message>
    <message>
        <source>Error getting account informations from file.</source>
        <translation>Fehler beim Lesen der Kontodaten aus der Datei.</translation>
    </message>
    <message>
        <source>Error in port number at line </source>
        <translation>Fehler in der Portnummer in Zeile </translation>
    </message>
    <message>
        <source>I/O Error: Unable to write to disk</source>
        <translation>E/A-Fehler: Schreiben auf die Festplatte nicht möglich</translation>
    </message>
    <message>
        <source>the port must be a number from 1 to 65535</source>
        <translation>der Port muss eine Zahl von 1 bis 65535 sein</translation>
    </message>
</context>
<context>
    <name>skywren::TfrmAbout</name>
    <message>
        <source>About</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Created by :</source>
        <translation>Erstellt von:</translation>
    </message>
    <message>
        <source>Please send suggestions to : </source>
        <translation>Vorschläge bitte an: </translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Writes an e-mail to the author with your mail program</source>
        <translation>Schreibt dem Autor mit Ihrem Mailprogramm eine E-Mail</translation>
    </message>
    <message>
        <source>Skywren badge</source>
        <translation>Skywren-Abzeichen</translation>
    </message>
</context>
<context>
    <name>socket</name>
    <message>
        <source>Interrupted system call</source>
        <translation>Systemaufruf unterbrochen</translation>
    </message>
    <message>
        <source>Bad file number</source>
        <translation>Ungültige Dateinummer</translation>
    </message>
    <message>
        <source>Permission denied</source>
        <translation>Zugriff verweigert</translation>
    </message>
    <message>
        <source>Bad address</source>
        <translation>Ungültige Adresse</translation>
    </message>
    <message>
        <source>Invalid argument</source>
        <translation>Ungültiges Argument</translation>
    </message>
    <message>
        <source>Too many open files</source>
        <translation>Zu viele offene Dateien</translation>
    </message>
    <message>
        <source>Operation would block</source>
        <translation>Vorgang würde blockieren</translation>
    </message>
    <message>
        <source>Operation now in progress</source>
        <translation>Vorgang läuft jetzt</translation>
    </message>
    <message>
        <source>Operation already in progress</source>
        <translation>Vorgang läuft bereits</translation>
    </message>
    <message>
        <source>Socket operation on non-socket</source>
        <translation>Socket-Vorgang auf einem Nicht-Socket</translation>
    </message>
    <message>
        <source>Destination address required</source>
        <translation>Zieladresse erforderlich</translation>
    </message>
    <message>
        <source>Message too long</source>
        <translation>Nachricht zu lang</translation>
    </message>
    <message>
        <source>Wrong protocol type for socket</source>
        <translation>Falscher Protokolltyp für den Socket</translation>
    </message>
    <message>
        <source>Bad protocol option</source>
        <translation>Ungültige Protokolloption</translation>
    </message>
    <message>
        <source>Protocol not supported</source>
        <translation>Protokoll nicht unterstützt</translation>
    </message>
    <message>
        <source>Socket type not supported</source>
        <translation>Socket-Typ nicht unterstützt</translation>
    </message>
    <message>
        <source>Operation not supported on socket</source>
        <translation>Vorgang auf dem Socket nicht unterstützt</translation>
    </message>
    <message>
        <source>Protocol family not supported</source>
        <translation>Protokollfamilie nicht unterstützt</translation>
    </message>
    <message>
        <source>Address family not supported by protocol family</source>
        <translation>Adressfamilie von der Protokollfamilie nicht unterstützt</translation>
    </message>
    <message>
        <source>Address already in use</source>
        <translation>Adresse wird bereits verwendet</translation>
    </message>
    <message>
        <source>Can&apos;t assign requested address</source>
        <translation>Angeforderte Adresse kann nicht zugewiesen werden</translation>
    </message>
    <message>
        <source>Network is down</source>
        <translation>Netzwerk ist ausgefallen</translation>
    </message>
    <message>
        <source>Network is unreachable</source>
        <translation>Netzwerk ist nicht erreichbar</translation>
    </message>
    <message>
        <source>Network dropped connection or reset</source>
        <translation>Netzwerk hat die Verbindung verworfen oder zurückgesetzt</translation>
    </message>
    <message>
        <source>Software caused connection abort</source>
        <translation>Verbindungsabbruch durch Software</translation>
    </message>
    <message>
        <source>Connection reset by peer</source>
        <translation>Verbindung von der Gegenseite zurückgesetzt</translation>
    </message>
    <message>
        <source>No buffer space available</source>
        <translation>Kein Pufferspeicher verfügbar</translation>
    </message>
    <message>
        <source>Socket is already connected</source>
        <translation>Socket ist bereits verbunden</translation>
    </message>
    <message>
        <source>Socket is not connected</source>
        <translation>Socket ist nicht verbunden</translation>
    </message>
    <message>
        <source>Can&apos;t send after socket shutdown</source>
        <translation>Senden nach dem Schließen des Sockets nicht möglich</translation>
    </message>
    <message>
        <source>Too many references, can&apos;t splice</source>
        <translation>Zu viele Verweise, Verbinden nicht möglich</translation>
    </message>
    <message>
        <source>Connection timed out</source>
        <translation>Zeitüberschreitung der Verbindung</translation>
    </message>
    <message>
        <source>Connection refused</source>
        <translation>Verbindung abgelehnt</translation>
    </message>
    <message>
        <source>Too many levels of symbolic links</source>
        <translation>Zu viele Ebenen symbolischer Verknüpfungen</translation>
    </message>
    <message>
        <source>File name too long</source>
        <translation>Dateiname zu lang</translation>
    </message>
    <message>
        <source>Host is down</source>
        <translation>Host ist ausgefallen</translation>
    </message>
    <message>
        <source>No route to Host</source>
        <translation>Keine Route zum Host</translation>
    </message>
    <message>
        <source>Directory not empty</source>
        <translation>Verzeichnis nicht leer</translation>
    </message>
    <message>
        <source>Too many processes</source>
        <translation>Zu viele Prozesse</translation>
    </message>
    <message>
        <source>Too many users</source>
        <translation>Zu viele Benutzer</translation>
    </message>
    <message>
        <source>Disc quota exceeded</source>
        <translation>Speicherkontingent überschritten</translation>
    </message>
    <message>
        <source>Stale NFS file handle</source>
        <translation>Veraltetes NFS-Datei-Handle</translation>
    </message>
    <message>
        <source>Too many levels of remote in path</source>
        <translation>Zu viele entfernte Ebenen im Pfad</translation>
    </message>
    <message>
        <source>Network subsystem is unavailable</source>
        <translation>Netzwerk-Subsystem nicht verfügbar</translation>
    </message>
    <message>
        <source>Incompatible version of WINSOCK.DLL</source>
        <translation>Inkompatible Version von WINSOCK.DLL</translation>
    </message>
    <message>
        <source>Successful WSAStartup not yet performed</source>
        <translation>WSAStartup noch nicht erfolgreich ausgeführt</translation>
    </message>
    <message>
        <source>Host not found</source>
        <translation>Host nicht gefunden</translation>
    </message>
    <message>
        <source>Non-Authoritative Host not found</source>
        <translation>Host nicht gefunden (nicht maßgeblich)</translation>
    </message>
    <message>
        <source>Non-Recoverable error: FORMERR, REFUSED, NOTIMP</source>
        <translation>Nicht behebbarer Fehler: FORMERR, REFUSED, NOTIMP</translation>
    </message>
    <message>
        <source>Valid name, no data record of requested type</source>
        <translation>Gültiger Name, kein Datensatz des angeforderten Typs</translation>
    </message>
    <message>
        <source>Unknown Error No. %1</source>
        <translation>Unbekannter Fehler Nr. %1</translation>
    </message>
</context>
<context>
    <name>status</name>
    <message>
        <source>No messages waiting</source>
        <translation>Keine Nachrichten</translation>
    </message>
    <message>
        <source>No accounts set up</source>
        <translation>Keine Konten eingerichtet</translation>
    </message>
    <message>
        <source>%1 needs sign-in</source>
        <translation>%1 muss angemeldet werden</translation>
    </message>
    <message>
        <source>%1 failed at %2</source>
        <translation>%1 fehlgeschlagen um %2</translation>
    </message>
    <message numerus="yes">
        <source>%n message(s) waiting</source>
        <translation>
            <numerusform>%n Nachricht wartet</numerusform>
            <numerusform>%n Nachrichten warten</numerusform>
        </translation>
    </message>
</context>
</TS>
