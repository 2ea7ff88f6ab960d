<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>TMessageListModel</name>
    <message>
        <source>no sender</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no subject</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no warning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Space checks the message for Delete; Enter opens it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, with a warning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Account</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>From</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Subject</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TTrayIntegration</name>
    <message>
        <source>Shows the window, receives headers or ends Skywren</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Show</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Receive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfrmMain</name>
    <message>
        <source>Select a message to see its first lines here.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Receive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Receive headers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete selected messages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Display Settings window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Display About window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit the application</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right-Click to display popup menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The first lines of the selected message, without downloading it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unsubscribe...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show summary window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hide</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Commands</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waiting messages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Each row: sender, subject, size, account. Space checks a message for Delete, Enter opens it, Shift+F10 shows the list&apos;s menu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Message list menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unsubscribe by mail only: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unsubscribe on the list&apos;s web page only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No message selected.</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n message(s) selected.<byte value="xd"/>
Confirm deletion ?</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Refreshing...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opening Mail message...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing was sent: the list&apos;s unsubscribe address cannot be used (%1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the list of the message &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unsubscribe from %1?<byte value="xd"/>
One request goes to %2; nothing about you is sent with it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unsubscribing from %1 at %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unsubscribed: the host accepted the request.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not unsubscribed: the host refused the request.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not unsubscribed: the request did not reach the host, or it gave no answer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading the first lines of message %1 of %2...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refreshing mail list.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error opening Settings form</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfrmPassword</name>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfrmSettings</name>
    <message>
        <source>No</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Every 10 minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Every 15 minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Every 30 minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Every 45 minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Every 1 hour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Every 2 hours</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Every 3 hours</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Every 4 hours</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Every 5 hours</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Every 6 hours</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Automatic: TLS on port 995, elsewhere STLS when the server offers it. TLS: TLS from the first byte, on any port. STLS: STLS, or the account fails. None: plain text.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, row %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Accounts Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password protected.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep passwords in the desktop&apos;s keyring</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>none: the password above, or from the keyring</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A command whose first line of output is the row&apos;s password (for example: pass show mail/me); it runs at each log-in.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start at log-in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Starts Skywren minimised when you log in, with this accounts file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto-Check :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign &amp;in...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Signs the selected account in with its provider (OAuth 2.0) in the browser.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Password protected.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Keep passwords in the desktop&apos;s keyring</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start at &amp;log-in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Auto-Check :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Accounts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>One account a row: address, account, password, server, port and security. Tab moves from cell to cell; Ctrl+Tab leaves the grid.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password, row %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Asks for a password at every start of Skywren</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto-Check</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>How often the mail is checked without being asked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Closes the window without saving</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saves the accounts and the settings, and closes the window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Account</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Security</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The account&apos;s e-mail address, at most 30 bytes; the list names the account by it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The user name on the POP3 server, at most 40 bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The password on the POP3 server, at most 40 bytes, shown as stars</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The POP3 server&apos;s name or address, at most 40 bytes, without blanks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The POP3 server&apos;s port, 1 to 65535: usually 110, or 995 for TLS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop sign-&amp;in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No browser could be opened. To sign in, open this address in one:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is signed in.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The sign-in of %1 failed: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The sign-in of %1 worked, but the desktop&apos;s keyring cannot keep it: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The sign-in of %1 worked, but it could not be kept: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password co&amp;mmand, row %1:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password co&amp;mmand:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>none: the account signs in with OAuth (Sign in...)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The password commands could not be saved:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter a password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verify your password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Passwords don&apos;t match.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error at line </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Line %1 has no account: the mail check stops there and does not reach line %2 and the lines after it.<byte value="xd"/>
Save anyway?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The passwords could not be kept in the desktop&apos;s keyring:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The passwords could not be taken from the desktop&apos;s keyring:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing was saved.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error at line %1: the security is Automatic, TLS, STLS or None</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The security of the accounts could not be stored:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfrmSummary</name>
    <message>
        <source>Summary Window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Hide</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Summary log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>What the mail operations did, one line per step</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Breaks off the operation in progress</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hides this window; the operation goes on</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>check</name>
    <message>
        <source>Mailbox in use by another client; it is tried again at the next check.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server asks to wait before logging in again; it is tried again at the next check.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server has a temporary problem; it is tried again at the next check.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server has a lasting problem; its administrator can tell more.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Authentification failed, Check you password.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warning: password sent unencrypted to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid Host.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection Failed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Operation failed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting to: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Messages.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Finished.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server did not accept the log-out:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error Connecting to </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reason: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The machine slept during this check; the account is checked again shortly.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The state of %1 was not recorded: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n message(s) of the last check kept, not refreshed; next log-in allowed at %1</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n message(s) of the last check kept, not refreshed; it is tried again at the next check</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
</context>
<context>
    <name>cli</name>
    <message>
        <source>cannot read %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the access password of %1 was changed meanwhile; nothing was changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no accounts file at %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>slot %1 is empty: the check stops there and does not reach the accounts below it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>an account with the address %1 exists already (slot %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>all ten account slots are in use; remove one first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the password command is empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--security takes auto, tls, stls or none, not %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password for %1: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no password given</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the account was added, but its security could not be stored (%1): it is automatic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>now sign in: skywren-cli accounts sign-in %1 (or Sign in... in the window&apos;s Settings)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the address is empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no account with the address %1 in %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no account with the address %1 in %2 (skywren-cli accounts list shows them)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter your password: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the accounts file is password protected; no password given</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--format takes tsv or json</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>-q and -v do not go together</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--count and --format do not go together</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>checked, no messages</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>checked, %n message(s)</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>not a unique id: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot create the folder %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not a folder: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no message with the unique id %1 on the server of %2</source>
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deletes the messages with these unique ids (the sixth column of check) from the server
of the account ADDRESS, in one conversation ended with QUIT. An id that is no longer on
the server is reported on standard error and skipped. When the server refuses a deletion,
the connection is closed without QUIT, so that nothing of this call is deleted (exit 3);
a server without unique ids, or one that lists an id twice, is refused the same way.

  --timeout SECONDS   how long each wait for the server may last (1 to 86400; 60)
</source>
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(skywren-cli --help for the commands)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skywren&apos;s mail check for scripts and status bars. It works on the same accounts
file as the window: Ferrolin.dat in the current folder when there is one there,
else $XDG_CONFIG_HOME/skywren/Ferrolin.dat (~/.config/skywren/Ferrolin.dat).
The file is binary: edit it with &quot;skywren-cli accounts&quot; or the window&apos;s Settings.

  --accounts FILE   work on this accounts file instead (before or after COMMAND)

Commands:
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>skywren-cli help COMMAND (or COMMAND --help) describes one command.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>See also skywren-cli(1) and skywren(1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--accounts needs the name of an accounts file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--timeout needs a number of seconds (1 to %1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--timeout takes a whole number of seconds, not &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--timeout takes 1 to %1 seconds, not %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 was changed meanwhile; nothing was moved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nothing moved: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n password(s) moved into the desktop&apos;s keyring</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>nothing moved: the passwords stay in the desktop&apos;s keyring</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the keyring still holds the passwords as well: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n password(s) moved into the accounts file</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>(access token valid until %1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no account with the address %1 in the accounts file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 signs in with a password, not OAuth (add it with --oauth PROVIDER)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>On any device, open %1 and enter the code %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign in at this address (it opens in your browser):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>signed in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: the sign-in worked, but its token cannot be kept: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: the sign-in worked, but its settings cannot be kept: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no session bus; --watch shows one check and ends</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The list takes unsubscriptions by mail only (%1); nothing was sent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The list offers no one-click unsubscription, only a web page (%1); nothing was sent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The message names no way to unsubscribe; nothing was sent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unsubscribing from %1 at %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the list</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>mail</name>
    <message>
        <source>with unique id %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skipping message %1 from account: %2 (no longer on the server as listed)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting to server: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deleting message %1 from account: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Message %1 of %2 could not be deleted: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Receiving message ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Receiving message %1 of %2 ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No preview: the account %1 is not in the accounts file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No preview: the message is no longer on the server as listed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No preview:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>notice</name>
    <message>
        <source>(no sender)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(no subject)</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>and %n more</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
</context>
<context>
    <name>skywren</name>
    <message>
        <source>--autostart needs on or off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--autostart needs on or off, not &apos;%1&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--accounts needs the name of an accounts file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 must be the first argument</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This list takes unsubscriptions by mail only; Skywren sends no mail for you</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This list offers only a web page to leave it; Skywren opens no page from a message</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No program on this desktop opens mail files (message/rfc822)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uninstalling</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter your password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skywren starts at log-in, minimised, with the accounts file %1 (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skywren no longer starts at log-in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Try &apos;skywren --help&apos; for more information.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no display to show the window on (%1); skywren-cli checks the mail without one</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skywren already runs in this session but does not answer:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You&apos;ve got mail !</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error opening message file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Yes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;No</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Accounts file corrupt.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error reading from file.<byte value="xd"/>
Configure your mail account(s).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File corrupted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error getting account informations from file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error in port number at line </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>I/O Error: Unable to write to disk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the port must be a number from 1 to 65535</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>skywren::TfrmAbout</name>
    <message>
        <source>About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Created by :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please send suggestions to : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Writes an e-mail to the author with your mail program</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skywren badge</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>status</name>
    <message>
        <source>No messages waiting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No accounts set up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 needs sign-in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 failed at %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n message(s) waiting</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
</context>
</TS>
