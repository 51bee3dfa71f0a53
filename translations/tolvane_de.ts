<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>ConnectionLog</name>
    <message>
        <source>Another program writes the log file: running without a log.</source>
        <translation>Ein anderes Programm schreibt die Protokolldatei: es wird ohne Protokoll gearbeitet.</translation>
    </message>
    <message>
        <source>I can not write the log file!</source>
        <translation>Ich kann die Protokolldatei nicht schreiben!</translation>
    </message>
</context>
<context>
    <name>DesktopNotifier</name>
    <message>
        <source>Show the change</source>
        <translation>Die Änderung zeigen</translation>
    </message>
</context>
<context>
    <name>FingerQuery</name>
    <message>
        <source>Time out!</source>
        <translation>Zeitüberschreitung!</translation>
    </message>
    <message>
        <source>Query stopped.</source>
        <translation>Abfrage abgebrochen.</translation>
    </message>
</context>
<context>
    <name>FingerServer</name>
    <message>
        <source>Bind failed. Server is down.</source>
        <translation>Binden fehlgeschlagen. Der Server ist aus.</translation>
    </message>
</context>
<context>
    <name>PlanLint</name>
    <message>
        <source> (and %1 more on this line)</source>
        <translation> (und %1 weitere in dieser Zeile)</translation>
    </message>
    <message>
        <source>invalid UTF-8: byte %1 at column %2</source>
        <translation>ungültiges UTF-8: Byte %1 in Spalte %2</translation>
    </message>
    <message>
        <source>control character %1 (%2) at column %3: shown as %2</source>
        <translation>Steuerzeichen %1 (%2) in Spalte %3: gezeigt als %2</translation>
    </message>
    <message>
        <source>invisible or bidirectional character %1 (%2) at column %3: shown as %2</source>
        <translation>unsichtbares oder bidirektionales Zeichen %1 (%2) in Spalte %3: gezeigt als %2</translation>
    </message>
    <message>
        <source>line of %1 bytes with its CR: the reply view keeps %2 bytes a line and shows the rest as a line of its own</source>
        <translation>Zeile von %1 Bytes mit ihrem CR: die Antwortansicht behält %2 Bytes je Zeile und zeigt den Rest als eigene Zeile</translation>
    </message>
    <message>
        <source>line of %1 bytes: the reply view keeps %2 bytes a line and shows the rest as a line of its own</source>
        <translation>Zeile von %1 Bytes: die Antwortansicht behält %2 Bytes je Zeile und zeigt den Rest als eigene Zeile</translation>
    </message>
    <message>
        <source>lines end in a bare LF; Finger sends CR LF, and some clients run such lines together</source>
        <translation>Zeilen enden in einem bloßen LF; Finger sendet CR LF, und manche Clients ziehen solche Zeilen zusammen</translation>
    </message>
    <message>
        <source>mixed line ends: this line ends in a bare LF, %1 lines end in CR LF and %2 in a bare LF</source>
        <translation>gemischte Zeilenenden: diese Zeile endet in einem bloßen LF, %1 Zeilen enden in CR LF und %2 in einem bloßen LF</translation>
    </message>
    <message>
        <source>mixed line ends: this line ends in CR LF, %1 lines end in CR LF and %2 in a bare LF</source>
        <translation>gemischte Zeilenenden: diese Zeile endet in CR LF, %1 Zeilen enden in CR LF und %2 in einem bloßen LF</translation>
    </message>
    <message>
        <source>the server would not send this file: it cannot be looked at</source>
        <translation>der Server würde diese Datei nicht senden: sie lässt sich nicht ansehen</translation>
    </message>
    <message>
        <source>the server would not send this file: it is a symbolic link, and the server follows a link only to a regular file of the link&apos;s own owner, never to a file of root&apos;s</source>
        <translation>der Server würde diese Datei nicht senden: sie ist ein symbolischer Link, und der Server folgt einem Link nur zu einer regulären Datei des Eigentümers des Links, nie zu einer Datei von root</translation>
    </message>
    <message>
        <source>the server would not send this file: it is not a regular file</source>
        <translation>der Server würde diese Datei nicht senden: sie ist keine reguläre Datei</translation>
    </message>
    <message>
        <source>the server would not send this file: it belongs to root, and a file of root&apos;s is served only under one name, in a directory that root owns</source>
        <translation>der Server würde diese Datei nicht senden: sie gehört root, und eine Datei von root wird nur unter einem Namen gesendet, in einem Verzeichnis, das root gehört</translation>
    </message>
    <message>
        <source>the server would not send this file: the server cannot open it</source>
        <translation>der Server würde diese Datei nicht senden: der Server kann sie nicht öffnen</translation>
    </message>
    <message>
        <source>more than %1 lines: the reply view holds %1 and empties itself when more arrive, with the notice &quot;Warning: Buffer cleared !!!&quot;</source>
        <translation>mehr als %1 Zeilen: die Antwortansicht hält %1 und leert sich, wenn mehr ankommen, mit dem Hinweis &quot;Warning: Buffer cleared !!!&quot;</translation>
    </message>
    <message>
        <source>%1 bytes: many clients show a plan of more than 64 KB badly</source>
        <translation>%1 Bytes: viele Clients zeigen einen Plan von mehr als 64 KB schlecht</translation>
    </message>
    <message>
        <source>no Finger request names this file: the server answers a name with the file of that name and .pln, in its directory</source>
        <translation>keine Finger-Anfrage nennt diese Datei: der Server beantwortet einen Namen mit der Datei dieses Namens und .pln in seinem Verzeichnis</translation>
    </message>
    <message>
        <source>cannot be read: %1</source>
        <translation>kann nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>the saved file: %1</source>
        <translation>die gespeicherte Datei: %1</translation>
    </message>
</context>
<context>
    <name>SearchFile</name>
    <message>
        <source>Settings file %1 ignored: %2</source>
        <translation>Einstellungsdatei %1 übergangen: %2</translation>
    </message>
</context>
<context>
    <name>SelfCheck</name>
    <message>
        <source>no address to check</source>
        <translation>keine Adresse zu prüfen</translation>
    </message>
    <message>
        <source>out of memory: the check ends here</source>
        <translation>kein Speicher mehr: die Prüfung endet hier</translation>
    </message>
    <message>
        <source>%1 (%2) </source>
        <translation>%1 (%2) </translation>
    </message>
    <message>
        <source>got the same answer as %1</source>
        <translation>bekam dieselbe Antwort wie %1</translation>
    </message>
    <message>
        <source>got another answer than %1: %2 %3 against %4 %5</source>
        <translation>bekam eine andere Antwort als %1: %2 %3 gegen %4 %5</translation>
    </message>
    <message>
        <source>no known name could be tried (%1); give one as NAME@host</source>
        <translation>kein bekannter Name ließ sich versuchen (%1); geben Sie einen als NAME@host an</translation>
    </message>
    <message>
        <source>not tried: %1</source>
        <translation>nicht versucht: %1</translation>
    </message>
    <message>
        <source> (served or refused)</source>
        <translation> (bedient oder abgelehnt)</translation>
    </message>
    <message>
        <source>was closed without a word: a refusal should say so</source>
        <translation>wurde wortlos geschlossen: eine Ablehnung sollte das sagen</translation>
    </message>
    <message>
        <source>first in the answer to %1, line %2</source>
        <translation>zuerst in der Antwort auf %1, Zeile %2</translation>
    </message>
    <message>
        <source>%1 of %2 reply lines end in a bare LF instead of CR LF (%3)</source>
        <translation>%1 von %2 Antwortzeilen enden mit einem bloßen LF statt CR LF (%3)</translation>
    </message>
    <message>
        <source>no answer held a line end at all</source>
        <translation>keine Antwort enthielt überhaupt ein Zeilenende</translation>
    </message>
    <message>
        <source>all %1 reply lines end in CR LF</source>
        <translation>alle %1 Antwortzeilen enden mit CR LF</translation>
    </message>
    <message>
        <source>the answer to %1 is %2 without a line end: no plan is that</source>
        <translation>die Antwort auf %1 hat %2 ohne Zeilenende: das ist kein Plan</translation>
    </message>
    <message>
        <source>the unknown name</source>
        <translation>der unbekannte Name</translation>
    </message>
    <message>
        <source>the empty query</source>
        <translation>die leere Anfrage</translation>
    </message>
    <message>
        <source>%1 got the very bytes of the plan of %2: the server seems to send every request the same answer</source>
        <translation>%1 bekam genau die Bytes des Plans von %2: der Server scheint jeder Anfrage dieselbe Antwort zu senden</translation>
    </message>
    <message>
        <source> and </source>
        <translation> und </translation>
    </message>
    <message>
        <source>no plan to compare the other answers with</source>
        <translation>kein Plan, mit dem sich die anderen Antworten vergleichen lassen</translation>
    </message>
    <message>
        <source>the unknown name and the empty query got answers of their own</source>
        <translation>der unbekannte Name und die leere Anfrage bekamen eigene Antworten</translation>
    </message>
    <message>
        <source>no answer was closed</source>
        <translation>keine Antwort wurde geschlossen</translation>
    </message>
    <message>
        <source>the server closed the answer to %1 %2 after its last byte</source>
        <translation>der Server schloss die Antwort auf %1 %2 nach ihrem letzten Byte</translation>
    </message>
    <message>
        <source>every answer was closed within %1 ms of its last byte</source>
        <translation>jede Antwort wurde binnen %1 ms nach ihrem letzten Byte geschlossen</translation>
    </message>
    <message>
        <source>%1 without a line feed </source>
        <translation>%1 ohne Zeilenvorschub </translation>
    </message>
    <message>
        <source>was ended by the server in %1 ms (%2)</source>
        <translation>wurden vom Server in %1 ms beendet (%2)</translation>
    </message>
    <message>
        <source>answered, %1</source>
        <translation>beantwortet, %1</translation>
    </message>
    <message>
        <source>closed</source>
        <translation>geschlossen</translation>
    </message>
    <message>
        <source>was held by the server for more than %1 without an answer or a close</source>
        <translation>wurden vom Server länger als %1 ohne Antwort oder Schließen gehalten</translation>
    </message>
    <message>
        <source>%1 a byte at a time </source>
        <translation>%1 Byte für Byte </translation>
    </message>
    <message>
        <source>got another answer than the whole line: %1 against %2</source>
        <translation>bekam eine andere Antwort als die ganze Zeile: %1 gegen %2</translation>
    </message>
    <message>
        <source>was answered with a passwd file</source>
        <translation>wurde mit einer passwd-Datei beantwortet</translation>
    </message>
    <message>
        <source>%1 and %2 got no file from outside the plans</source>
        <translation>%1 und %2 bekamen keine Datei von außerhalb der Pläne</translation>
    </message>
    <message>
        <source>was closed without an answer</source>
        <translation>wurde ohne Antwort geschlossen</translation>
    </message>
    <message>
        <source>silent client %1 could not connect: %2</source>
        <translation>der stumme Client %1 konnte sich nicht verbinden: %2</translation>
    </message>
    <message>
        <source>with five silent clients connected, %1 </source>
        <translation>mit fünf verbundenen stummen Clients: %1 </translation>
    </message>
    <message>
        <source>; the server ended %1 of the silent clients</source>
        <translation>; der Server beendete %1 der stummen Clients</translation>
    </message>
    <message>
        <source>got a busy line %1: a fixed table that silent clients can fill</source>
        <translation>bekam eine Besetzt-Zeile %1: eine feste Tabelle, die stumme Clients füllen können</translation>
    </message>
    <message>
        <source>%1 answers; it is the only address tried</source>
        <translation>%1 antwortet; es ist die einzige versuchte Adresse</translation>
    </message>
    <message>
        <source>%1 give the same answer</source>
        <translation>%1 geben dieselbe Antwort</translation>
    </message>
    <message>
        <source> (the server may listen on one family only)</source>
        <translation> (der Server lauscht vielleicht nur auf einer Familie)</translation>
    </message>
    <message>
        <source> (which asks port 79; this server is on port %1)</source>
        <translation> (das fragt Port 79; dieser Server ist auf Port %1)</translation>
    </message>
    <message>
        <source>reachability from the internet cannot be proven from this machine: ask someone on another network to run &quot;finger %1@%2&quot;%3</source>
        <translation>die Erreichbarkeit aus dem Internet lässt sich von diesem Rechner aus nicht beweisen: bitten Sie jemanden in einem anderen Netz, „finger %1@%2“ auszuführen%3</translation>
    </message>
    <message>
        <source>1 byte</source>
        <translation>1 Byte</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 Bytes</translation>
    </message>
    <message>
        <source>was closed by the server without an answer</source>
        <translation>wurde vom Server ohne Antwort geschlossen</translation>
    </message>
    <message>
        <source>got no answer within %1 (silence)</source>
        <translation>bekam binnen %1 keine Antwort (Stille)</translation>
    </message>
    <message>
        <source>was answered (%1) but the server did not close the connection within %2</source>
        <translation>wurde beantwortet (%1), aber der Server schloss die Verbindung nicht binnen %2</translation>
    </message>
    <message>
        <source>was reset by the server after %1: %2</source>
        <translation>wurde vom Server nach %1 zurückgesetzt: %2</translation>
    </message>
    <message>
        <source>could not connect: %1</source>
        <translation>konnte sich nicht verbinden: %1</translation>
    </message>
    <message>
        <source>answered more than %1 without closing</source>
        <translation>antwortete mit mehr als %1, ohne zu schließen</translation>
    </message>
    <message>
        <source>could not be kept: out of memory</source>
        <translation>ließ sich nicht aufbewahren: kein Speicher mehr</translation>
    </message>
    <message>
        <source>did not end</source>
        <translation>endete nicht</translation>
    </message>
    <message>
        <source>answered (%1, %2) and closed by the server in %3 ms</source>
        <translation>beantwortet (%1, %2) und vom Server in %3 ms geschlossen</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>I can not save the changes</source>
        <translation>Ich kann die Änderungen nicht speichern</translation>
    </message>
</context>
<context>
    <name>StartupSteps</name>
    <message>
        <source>Warning: Ini file not found.</source>
        <translation>Warnung: Ini-Datei nicht gefunden.</translation>
    </message>
    <message>
        <source>Unable to create directory </source>
        <translation>Das Verzeichnis kann nicht angelegt werden: </translation>
    </message>
</context>
<context>
    <name>TAboutBox</name>
    <message>
        <source>About</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>User:</source>
        <translation>Benutzer:</translation>
    </message>
    <message>
        <source>Company:</source>
        <translation>Rechner:</translation>
    </message>
    <message>
        <source>Windows Version:</source>
        <translation>Fenstersystem:</translation>
    </message>
    <message>
        <source>DOS Version:</source>
        <translation>Betriebssystem:</translation>
    </message>
    <message>
        <source>Coprocessor:</source>
        <translation>Koprozessor:</translation>
    </message>
    <message>
        <source>CPU:</source>
        <translation>Prozessor:</translation>
    </message>
    <message>
        <source>Free Memory:</source>
        <translation>Freier Speicher:</translation>
    </message>
    <message>
        <source>Free Resources:</source>
        <translation>Freie Ressourcen:</translation>
    </message>
    <message>
        <source>Free Disk Space:</source>
        <translation>Freier Plattenplatz:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>About %1</source>
        <translation>Info über %1</translation>
    </message>
    <message>
        <source>Present</source>
        <translation>Vorhanden</translation>
    </message>
    <message>
        <source>Not Present</source>
        <translation>Nicht vorhanden</translation>
    </message>
    <message>
        <source>Finger client and server for the Linux desktop</source>
        <translation>Finger-Client und -Server für den Linux-Desktop</translation>
    </message>
    <message>
        <source>Bug reports and ideas are welcome</source>
        <translation>Fehlerberichte und Ideen sind willkommen</translation>
    </message>
</context>
<context>
    <name>TBackgroundChecks</name>
    <message>
        <source>There is no systemctl here: while the window is open, its own periodic check runs.</source>
        <translation>Hier gibt es kein systemctl: Solange das Fenster offen ist, läuft seine eigene regelmäßige Prüfung.</translation>
    </message>
    <message>
        <source>No systemd user instance runs here (%1): while the window is open, its own periodic check runs.</source>
        <translation>Hier läuft keine systemd-Benutzerinstanz (%1): Solange das Fenster offen ist, läuft seine eigene regelmäßige Prüfung.</translation>
    </message>
    <message>
        <source>The user units of Tolvane are not installed here (%1).</source>
        <translation>Die Benutzer-Units von Tolvane sind hier nicht installiert (%1).</translation>
    </message>
    <message>
        <source>The checks while Tolvane is closed could not be switched: %1</source>
        <translation>Die Prüfungen bei geschlossenem Tolvane konnten nicht umgeschaltet werden: %1</translation>
    </message>
    <message>
        <source>systemctl did not run</source>
        <translation>systemctl ist nicht gelaufen</translation>
    </message>
</context>
<context>
    <name>TDirectoryListBox</name>
    <message>
        <source>Unable to open directory %1</source>
        <translation>Das Verzeichnis %1 kann nicht geöffnet werden</translation>
    </message>
</context>
<context>
    <name>TFOptions</name>
    <message>
        <source>Setup</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Finger server:</source>
        <translation>Finger-Server:</translation>
    </message>
    <message>
        <source>Enabled</source>
        <translation>Aktiv</translation>
    </message>
    <message>
        <source>Server Directory:</source>
        <translation>Server-Verzeichnis:</translation>
    </message>
    <message>
        <source>Server Drive:</source>
        <translation>Server-Laufwerk:</translation>
    </message>
    <message>
        <source>Finger Client:</source>
        <translation>Finger-Client:</translation>
    </message>
    <message>
        <source>&amp;Text Font</source>
        <translation>&amp;Schriftart</translation>
    </message>
    <message>
        <source>Time Out:</source>
        <translation>Zeitlimit:</translation>
    </message>
    <message>
        <source>&amp;Ok</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>Invalid entry in .ini file</source>
        <translation>Ungültiger Eintrag in der .ini-Datei</translation>
    </message>
    <message>
        <source>Finger server</source>
        <translation>Finger-Server</translation>
    </message>
    <message>
        <source>Finger client</source>
        <translation>Finger-Client</translation>
    </message>
    <message>
        <source>Enabled (Finger server)</source>
        <translation>Aktiv (Finger-Server)</translation>
    </message>
    <message>
        <source>Answers Finger queries from other computers with the plan files of the server directory</source>
        <translation>Beantwortet Finger-Anfragen anderer Rechner mit den Plan-Dateien des Server-Verzeichnisses</translation>
    </message>
    <message>
        <source>Server directory</source>
        <translation>Server-Verzeichnis</translation>
    </message>
    <message>
        <source>Server drive</source>
        <translation>Server-Laufwerk</translation>
    </message>
    <message>
        <source>Text font</source>
        <translation>Schriftart</translation>
    </message>
    <message>
        <source>Text font of the reply</source>
        <translation>Schriftart der Antwort</translation>
    </message>
    <message>
        <source>Time out in seconds</source>
        <translation>Zeitlimit in Sekunden</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>&amp;Plans...</source>
        <translation>&amp;Pläne...</translation>
    </message>
    <message>
        <source>Plans</source>
        <translation>Pläne</translation>
    </message>
    <message>
        <source>Server &amp;Window</source>
        <translation>Server-&amp;Fenster</translation>
    </message>
    <message>
        <source>Server window</source>
        <translation>Server-Fenster</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Tolvane v. 1.2  1996</source>
        <translation>Tolvane v. 1.2  1996</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Options</source>
        <translation>&amp;Optionen</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>&amp;Info</translation>
    </message>
    <message>
        <source>&amp;Finger</source>
        <translation>&amp;Fingern</translation>
    </message>
    <message>
        <source>Host:</source>
        <translation>Rechner:</translation>
    </message>
    <message>
        <source>User:</source>
        <translation>Benutzer:</translation>
    </message>
    <message>
        <source>Memo:</source>
        <translation>Verlauf:</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Finger</source>
        <translation>Fingern</translation>
    </message>
    <message>
        <source>Ask the host for the user (Enter). Escape stops a running query.</source>
        <translation>Den Rechner nach dem Benutzer fragen (Eingabe). Escape bricht eine laufende Abfrage ab.</translation>
    </message>
    <message>
        <source>Host</source>
        <translation>Rechner</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Benutzer</translation>
    </message>
    <message>
        <source>Memo</source>
        <translation>Verlauf</translation>
    </message>
    <message>
        <source> There is %1 active connections. Are you sure that you want to stop the server?</source>
        <translation> Es gibt %1 aktive Verbindungen. Wollen Sie den Server wirklich anhalten?</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
</context>
<context>
    <name>TKeyboardShortcuts</name>
    <message>
        <source>Finger the user at the host (on a button: press that button)</source>
        <translation>Den Benutzer auf dem Rechner fingern (auf einer Schaltfläche: diese drücken)</translation>
    </message>
    <message>
        <source>Stop the running query</source>
        <translation>Die laufende Abfrage abbrechen</translation>
    </message>
    <message>
        <source>Finger</source>
        <translation>Fingern</translation>
    </message>
    <message>
        <source>Options: open Setup</source>
        <translation>Optionen: Einstellungen öffnen</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Next control</source>
        <translation>Nächstes Bedienelement</translation>
    </message>
    <message>
        <source>Previous control</source>
        <translation>Voriges Bedienelement</translation>
    </message>
    <message>
        <source>Open the list of a box (the queries remembered)</source>
        <translation>Die Liste eines Feldes öffnen (die gemerkten Abfragen)</translation>
    </message>
    <message>
        <source>Save Reply As...</source>
        <translation>Antwort speichern unter...</translation>
    </message>
    <message>
        <source>Copy the selected text of the reply (in Raw Bytes: the selected rows)</source>
        <translation>Den ausgewählten Text der Antwort kopieren (in Rohe Bytes: die ausgewählten Zeilen)</translation>
    </message>
    <message>
        <source>Select all of the reply</source>
        <translation>Die ganze Antwort auswählen</translation>
    </message>
    <message>
        <source>Follow the link or finger the name at the text cursor</source>
        <translation>Dem Link folgen oder den Namen an der Schreibmarke fingern</translation>
    </message>
    <message>
        <source>Ctrl+click</source>
        <translation>Strg+Klick</translation>
    </message>
    <message>
        <source>Follow a link of the reply</source>
        <translation>Einem Link der Antwort folgen</translation>
    </message>
    <message>
        <source>Ctrl+double-click</source>
        <translation>Strg+Doppelklick</translation>
    </message>
    <message>
        <source>Finger the name that starts a line of the reply</source>
        <translation>Den Namen am Anfang einer Antwortzeile fingern</translation>
    </message>
    <message>
        <source>The reply&apos;s menu: copy, save, Show Raw Bytes, Finger This Name</source>
        <translation>Das Menü der Antwort: kopieren, speichern, Rohe Bytes zeigen, Diesen Namen fingern</translation>
    </message>
    <message>
        <source>This list</source>
        <translation>Diese Liste</translation>
    </message>
    <message>
        <source>In Setup: Text Font</source>
        <translation>In Einstellungen: Schriftart</translation>
    </message>
    <message>
        <source>In Setup: Ok</source>
        <translation>In Einstellungen: OK</translation>
    </message>
    <message>
        <source>In Setup: close without taking the entries</source>
        <translation>In Einstellungen: schließen, ohne die Eingaben zu übernehmen</translation>
    </message>
    <message>
        <source>Keyboard Shortcuts</source>
        <translation>Tastenkürzel</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>Taste</translation>
    </message>
    <message>
        <source>Action</source>
        <translation>Aktion</translation>
    </message>
    <message>
        <source>Plan editor: the plans of the server directory</source>
        <translation>Plan-Editor: die Pläne des Server-Verzeichnisses</translation>
    </message>
    <message>
        <source>In Setup: Plans... (the plan editor)</source>
        <translation>In Einstellungen: Pläne... (der Plan-Editor)</translation>
    </message>
    <message>
        <source>In the plan editor: New</source>
        <translation>Im Plan-Editor: Neu</translation>
    </message>
    <message>
        <source>In the plan editor: Rename</source>
        <translation>Im Plan-Editor: Umbenennen</translation>
    </message>
    <message>
        <source>In the plan editor: Delete</source>
        <translation>Im Plan-Editor: Löschen</translation>
    </message>
    <message>
        <source>In the plan editor: Save</source>
        <translation>Im Plan-Editor: Speichern</translation>
    </message>
    <message>
        <source>In the plan editor: Finger it (the saved plan as the server sends it)</source>
        <translation>Im Plan-Editor: Fingern (der gespeicherte Plan, wie der Server ihn sendet)</translation>
    </message>
    <message>
        <source>Watch This Plan: the plan of the reply</source>
        <translation>Diesen Plan beobachten: den Plan der Antwort</translation>
    </message>
    <message>
        <source>Watched Plans: the plans you watch and what changed</source>
        <translation>Beobachtete Pläne: die Pläne, die Sie beobachten, und was sich geändert hat</translation>
    </message>
    <message>
        <source>In Watched Plans: Check Now</source>
        <translation>In Beobachtete Pläne: Jetzt prüfen</translation>
    </message>
    <message>
        <source>In Watched Plans: Stop Watching</source>
        <translation>In Beobachtete Pläne: Nicht mehr beobachten</translation>
    </message>
    <message>
        <source>In Watched Plans: Show Current Reply</source>
        <translation>In Beobachtete Pläne: Aktuelle Antwort zeigen</translation>
    </message>
    <message>
        <source>In Watched Plans: Check every (minutes)</source>
        <translation>In Beobachtete Pläne: Prüfen alle (Minuten)</translation>
    </message>
    <message>
        <source>In Watched Plans: Notify me when a watched plan changes</source>
        <translation>In Beobachtete Pläne: Benachrichtigen, wenn sich ein beobachteter Plan ändert</translation>
    </message>
    <message>
        <source>In Watched Plans: close the window</source>
        <translation>In Beobachtete Pläne: das Fenster schließen</translation>
    </message>
    <message>
        <source>Server window: the slots, counters and requests of the server, Check My Server</source>
        <translation>Server-Fenster: die Plätze, Zähler und Anfragen des Servers, Meinen Server prüfen</translation>
    </message>
    <message>
        <source>In Setup: Server Window (while the server listens)</source>
        <translation>In Einstellungen: Server-Fenster (während der Server lauscht)</translation>
    </message>
    <message>
        <source>In the server window: close it</source>
        <translation>Im Server-Fenster: es schließen</translation>
    </message>
    <message>
        <source>In the plan editor: the list of plans</source>
        <translation>Im Plan-Editor: die Liste der Pläne</translation>
    </message>
    <message>
        <source>In the plan editor: the name of a new or renamed plan</source>
        <translation>Im Plan-Editor: der Name eines neuen oder umbenannten Plans</translation>
    </message>
    <message>
        <source>In the plan editor: Line ends</source>
        <translation>Im Plan-Editor: Zeilenenden</translation>
    </message>
    <message>
        <source>In the plan editor: Encoding</source>
        <translation>Im Plan-Editor: Kodierung</translation>
    </message>
    <message>
        <source>In the plan editor: Findings</source>
        <translation>Im Plan-Editor: Befunde</translation>
    </message>
    <message>
        <source>In the plan editor: the preview in Tolvane&apos;s reply view</source>
        <translation>Im Plan-Editor: die Vorschau in der Antwortansicht von Tolvane</translation>
    </message>
    <message>
        <source>In the plan editor: close, asking about unsaved changes</source>
        <translation>Im Plan-Editor: schließen, mit Rückfrage bei ungespeicherten Änderungen</translation>
    </message>
    <message>
        <source>In the server window: the slots</source>
        <translation>Im Server-Fenster: die Plätze</translation>
    </message>
    <message>
        <source>In the server window: the counters</source>
        <translation>Im Server-Fenster: die Zähler</translation>
    </message>
    <message>
        <source>In the server window: the requests as they are logged</source>
        <translation>Im Server-Fenster: die Anfragen, wie sie protokolliert werden</translation>
    </message>
    <message>
        <source>In the server window: Check My Server</source>
        <translation>Im Server-Fenster: Meinen Server prüfen</translation>
    </message>
    <message>
        <source>In the server window: the results of Check My Server</source>
        <translation>Im Server-Fenster: die Ergebnisse von „Meinen Server prüfen“</translation>
    </message>
    <message>
        <source>In the plan editor: the preview in Debian&apos;s finger</source>
        <translation>Im Plan-Editor: die Vorschau in Debians finger</translation>
    </message>
    <message>
        <source>In the plan editor: the preview in a plain terminal client of 80 columns</source>
        <translation>Im Plan-Editor: die Vorschau in einem einfachen Terminal-Client mit 80 Spalten</translation>
    </message>
    <message>
        <source>In the plan editor: Fix (line ends to CR LF, stray bytes read as Latin-1)</source>
        <translation>Im Plan-Editor: Beheben (Zeilenenden zu CR LF, verirrte Bytes als Latin-1 gelesen)</translation>
    </message>
    <message>
        <source>In the plan editor: Today</source>
        <translation>Im Plan-Editor: Heute</translation>
    </message>
    <message>
        <source>In the plan editor: Today, an entry with today&apos;s date at the top of the plan</source>
        <translation>Im Plan-Editor: Heute, ein Eintrag mit dem heutigen Datum oben im Plan</translation>
    </message>
    <message>
        <source>In Watched Plans: Keep checking when Tolvane is closed</source>
        <translation>In Beobachtete Pläne: Auch bei geschlossenem Tolvane weiter prüfen</translation>
    </message>
    <message>
        <source>In Watched Plans: the noise rules of the plan</source>
        <translation>In Beobachtete Pläne: die Rauschregeln des Plans</translation>
    </message>
    <message>
        <source>In Watched Plans: Apply Rules</source>
        <translation>In Beobachtete Pläne: Regeln übernehmen</translation>
    </message>
    <message>
        <source>In Watched Plans: the older version compared</source>
        <translation>In Beobachtete Pläne: die ältere verglichene Fassung</translation>
    </message>
    <message>
        <source>In Watched Plans: the newer version compared</source>
        <translation>In Beobachtete Pläne: die neuere verglichene Fassung</translation>
    </message>
    <message>
        <source>In Watched Plans: Only new lines</source>
        <translation>In Beobachtete Pläne: Nur neue Zeilen</translation>
    </message>
    <message>
        <source>In Watched Plans: Import</source>
        <translation>In Beobachtete Pläne: Importieren</translation>
    </message>
    <message>
        <source>In Watched Plans: Export</source>
        <translation>In Beobachtete Pläne: Exportieren</translation>
    </message>
</context>
<context>
    <name>TPlanEditor</name>
    <message>
        <source>Plans[*]</source>
        <translation>Pläne[*]</translation>
    </message>
    <message>
        <source>Name of a new or renamed plan</source>
        <translation>Neuer Name des Plans</translation>
    </message>
    <message>
        <source>&amp;New</source>
        <translation>&amp;Neu</translation>
    </message>
    <message>
        <source>&amp;Rename</source>
        <translation>&amp;Umbenennen</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Löschen</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>UTF-8</source>
        <translation>UTF-8</translation>
    </message>
    <message>
        <source>Latin-1</source>
        <translation>Latin-1</translation>
    </message>
    <message>
        <source>%1 (the answer to an empty query)</source>
        <translation>%1 (die Antwort auf eine leere Anfrage)</translation>
    </message>
    <message>
        <source> (a link)</source>
        <translation> (ein Link)</translation>
    </message>
    <message>
        <source>Plans</source>
        <translation>Pläne</translation>
    </message>
    <message>
        <source>Save the changes to %1?</source>
        <translation>Die Änderungen an %1 speichern?</translation>
    </message>
    <message>
        <source>%1 is a symbolic link: it is shown as the server sends it, and no plan is written through a link.</source>
        <translation>%1 ist ein symbolischer Link: er wird so gezeigt, wie der Server ihn sendet, und kein Plan wird durch einen Link geschrieben.</translation>
    </message>
    <message>
        <source>%1 is a symbolic link that the server would not send (%2); no plan is written through a link.</source>
        <translation>%1 ist ein symbolischer Link, den der Server nicht senden würde (%2); kein Plan wird durch einen Link geschrieben.</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>This plan holds the symbol ␍ itself: a carriage return inside a line is shown marked instead, and saved as the carriage return it is.</source>
        <translation>Dieser Plan enthält das Zeichen ␍ selbst: ein Wagenrücklauf innerhalb einer Zeile wird stattdessen markiert gezeigt und als der Wagenrücklauf gespeichert, der er ist.</translation>
    </message>
    <message>
        <source>CR LF, as Finger sends them</source>
        <translation>CR LF, wie Finger sie sendet</translation>
    </message>
    <message>
        <source>LF</source>
        <translation>LF</translation>
    </message>
    <message>
        <source>Mixed, as in the file</source>
        <translation>Gemischt, wie in der Datei</translation>
    </message>
    <message>
        <source>The text holds characters that Latin-1 cannot store: choose UTF-8 to save it.</source>
        <translation>Der Text enthält Zeichen, die Latin-1 nicht speichern kann: wählen Sie UTF-8, um ihn zu speichern.</translation>
    </message>
    <message>
        <source>%1 was not saved: the text holds characters that Latin-1 cannot store; choose UTF-8.</source>
        <translation>%1 wurde nicht gespeichert: der Text enthält Zeichen, die Latin-1 nicht speichern kann; wählen Sie UTF-8.</translation>
    </message>
    <message>
        <source>%1 was not saved: %2</source>
        <translation>%1 wurde nicht gespeichert: %2</translation>
    </message>
    <message>
        <source>Type the plan&apos;s name first (the user name it answers).</source>
        <translation>Geben Sie zuerst den Namen des Plans ein (den Benutzernamen, für den er antwortet).</translation>
    </message>
    <message>
        <source>A plan&apos;s name cannot hold &quot;/&quot;: plans are written only in the server directory.</source>
        <translation>Der Name eines Plans darf kein &quot;/&quot; enthalten: Pläne werden nur in das Server-Verzeichnis geschrieben.</translation>
    </message>
    <message>
        <source>A plan&apos;s name cannot hold &quot;..&quot;.</source>
        <translation>Der Name eines Plans darf kein &quot;..&quot; enthalten.</translation>
    </message>
    <message>
        <source>A plan&apos;s name cannot hold a zero byte.</source>
        <translation>Der Name eines Plans darf kein Null-Byte enthalten.</translation>
    </message>
    <message>
        <source>A plan&apos;s name cannot start with a dot.</source>
        <translation>Der Name eines Plans darf nicht mit einem Punkt beginnen.</translation>
    </message>
    <message>
        <source>No Finger request can name a plan of that name (a control character, &quot;\&quot;, &quot;:&quot;, or too long).</source>
        <translation>Keine Finger-Anfrage kann einen Plan dieses Namens nennen (ein Steuerzeichen, &quot;\&quot;, &quot;:&quot; oder zu lang).</translation>
    </message>
    <message>
        <source>%1 was not made: %2</source>
        <translation>%1 wurde nicht angelegt: %2</translation>
    </message>
    <message>
        <source>%1 was not renamed: %2</source>
        <translation>%1 wurde nicht umbenannt: %2</translation>
    </message>
    <message>
        <source>Delete plan</source>
        <translation>Plan löschen</translation>
    </message>
    <message>
        <source>Delete the plan %1? It cannot be undone.</source>
        <translation>Den Plan %1 löschen? Das lässt sich nicht rückgängig machen.</translation>
    </message>
    <message>
        <source>%1 was not deleted: %2</source>
        <translation>%1 wurde nicht gelöscht: %2</translation>
    </message>
    <message>
        <source>Plans: %1[*]</source>
        <translation>Pläne: %1[*]</translation>
    </message>
    <message>
        <source>the plan</source>
        <translation>der Plan</translation>
    </message>
    <message>
        <source>Plan text</source>
        <translation>Plantext</translation>
    </message>
    <message>
        <source>&amp;Plans of the server directory:</source>
        <translation>&amp;Pläne des Server-Verzeichnisses:</translation>
    </message>
    <message>
        <source>Na&amp;me:</source>
        <translation>Na&amp;me:</translation>
    </message>
    <message>
        <source>&amp;Line ends:</source>
        <translation>&amp;Zeilenenden:</translation>
    </message>
    <message>
        <source>&amp;Encoding:</source>
        <translation>&amp;Kodierung:</translation>
    </message>
    <message>
        <source>F&amp;indings:</source>
        <translation>B&amp;efunde:</translation>
    </message>
    <message>
        <source>No plan is open: choose one from the list, or type a name below it and press New.</source>
        <translation>Kein Plan ist offen: wählen Sie einen aus der Liste, oder geben Sie darunter einen Namen ein und drücken Sie Neu.</translation>
    </message>
    <message>
        <source>Fi&amp;x</source>
        <translation>&amp;Beheben</translation>
    </message>
    <message>
        <source>Make every line end CR LF</source>
        <translation>Jedes Zeilenende zu CR LF machen</translation>
    </message>
    <message>
        <source>Read the stray bytes as Latin-1 (UTF-8 then)</source>
        <translation>Die verirrten Bytes als Latin-1 lesen (dann UTF-8)</translation>
    </message>
    <message>
        <source>Fixes what is mechanical in the plan; the rest stays for you</source>
        <translation>Behebt, was im Plan mechanisch ist; der Rest bleibt Ihnen</translation>
    </message>
    <message>
        <source>T&amp;oday</source>
        <translation>&amp;Heute</translation>
    </message>
    <message>
        <source>Starts an entry with today&apos;s date at the top of the plan (Ctrl+T)</source>
        <translation>Beginnt oben im Plan einen Eintrag mit dem heutigen Datum (Strg+T)</translation>
    </message>
    <message>
        <source>Makes an empty plan of the name typed below the list</source>
        <translation>Legt einen leeren Plan mit dem unter der Liste eingegebenen Namen an</translation>
    </message>
    <message>
        <source>Gives the plan selected in the list the name typed below it</source>
        <translation>Gibt dem in der Liste gewählten Plan den darunter eingegebenen Namen</translation>
    </message>
    <message>
        <source>Deletes the plan selected in the list, after asking</source>
        <translation>Löscht den in der Liste gewählten Plan, nach Rückfrage</translation>
    </message>
    <message>
        <source>This plan is not UTF-8: it is shown as Latin-1 and saved byte for byte.</source>
        <translation>Dieser Plan ist kein UTF-8: er wird als Latin-1 gezeigt und Byte für Byte gespeichert.</translation>
    </message>
    <message numerus="yes">
        <source>This plan is UTF-8 with %n stray byte(s) in it, marked: a save keeps them as they are; Fix reads them as Latin-1.</source>
        <translation>
            <numerusform>Dieser Plan ist UTF-8 mit %n verirrten Byte darin, markiert: Speichern lässt es, wie es ist; Beheben liest es als Latin-1.</numerusform>
            <numerusform>Dieser Plan ist UTF-8 mit %n verirrten Bytes darin, markiert: Speichern lässt sie, wie sie sind; Beheben liest sie als Latin-1.</numerusform>
        </translation>
    </message>
    <message>
        <source>%1:%2: error: %3</source>
        <translation>%1:%2: Fehler: %3</translation>
    </message>
    <message>
        <source>%1:%2: warning: %3</source>
        <translation>%1:%2: Warnung: %3</translation>
    </message>
    <message>
        <source>%1:%2: note: %3</source>
        <translation>%1:%2: Hinweis: %3</translation>
    </message>
</context>
<context>
    <name>TPlanPreview</name>
    <message>
        <source>&amp;Finger it</source>
        <translation>&amp;Fingern</translation>
    </message>
    <message>
        <source>Shows what the running server sends for the saved plan</source>
        <translation>Zeigt, was der laufende Server für den gespeicherten Plan sendet</translation>
    </message>
    <message>
        <source>The saved plan as the running server sent it over loopback (port %1).</source>
        <translation>Der gespeicherte Plan, wie der laufende Server ihn über Loopback gesendet hat (Port %1).</translation>
    </message>
    <message>
        <source>The text as typed, not saved, by the reply view&apos;s line rules. Finger it shows the saved plan as the running server sends it.</source>
        <translation>Der Text wie getippt, nicht gespeichert, nach den Zeilenregeln der Antwortansicht. Fingern zeigt den gespeicherten Plan so, wie der laufende Server ihn sendet.</translation>
    </message>
    <message>
        <source>The server is off: the preview is made from the text as typed, not fingered.</source>
        <translation>Der Server ist aus: die Vorschau entsteht aus dem getippten Text, nicht gefingert.</translation>
    </message>
    <message>
        <source>In Tolvane&apos;s reply &amp;view:</source>
        <translation>In der &amp;Antwortansicht von Tolvane:</translation>
    </message>
    <message>
        <source>In Tolvane&apos;s reply view</source>
        <translation>In der Antwortansicht von Tolvane</translation>
    </message>
    <message>
        <source>In Debian&apos;s finger</source>
        <translation>In Debians finger</translation>
    </message>
    <message>
        <source>In a plain terminal client of 80 columns</source>
        <translation>In einem einfachen Terminal-Client mit 80 Spalten</translation>
    </message>
    <message>
        <source>In Debian&apos;s fin&amp;ger:</source>
        <translation>In Debians fin&amp;ger:</translation>
    </message>
    <message>
        <source>In a plain &amp;terminal client, 80 columns:</source>
        <translation>In einem einfachen &amp;Terminal-Client, 80 Spalten:</translation>
    </message>
</context>
<context>
    <name>TRawBytesDialog</name>
    <message>
        <source>Raw Bytes</source>
        <translation>Rohe Bytes</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>1 byte received</source>
        <translation>1 Byte empfangen</translation>
    </message>
    <message>
        <source>%1 bytes received</source>
        <translation>%1 Bytes empfangen</translation>
    </message>
    <message>
        <source> (the rest could not be kept: %1)</source>
        <translation> (der Rest konnte nicht behalten werden: %1)</translation>
    </message>
    <message>
        <source>Received bytes</source>
        <translation>Empfangene Bytes</translation>
    </message>
</context>
<context>
    <name>TReplyMemo</name>
    <message>
        <source>Save Reply As</source>
        <translation>Antwort speichern unter</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation>&amp;Alles auswählen</translation>
    </message>
    <message>
        <source>&amp;Save Reply As...</source>
        <translation>Antwort &amp;speichern unter...</translation>
    </message>
    <message>
        <source>Show &amp;Raw Bytes</source>
        <translation>&amp;Rohe Bytes zeigen</translation>
    </message>
    <message>
        <source>&amp;Finger This Name</source>
        <translation>Diesen Namen &amp;fingern</translation>
    </message>
    <message>
        <source>I can not save the reply to %1: %2</source>
        <translation>Ich kann die Antwort nicht in %1 speichern: %2</translation>
    </message>
    <message>
        <source>Only the first %1 bytes of the reply could be kept: %2</source>
        <translation>Nur die ersten %1 Bytes der Antwort konnten behalten werden: %2</translation>
    </message>
    <message>
        <source>No program of the desktop opens %1</source>
        <translation>Kein Programm des Desktops öffnet %1</translation>
    </message>
    <message>
        <source>Reply</source>
        <translation>Antwort</translation>
    </message>
    <message>
        <source>Ctrl+click to open</source>
        <translation>Strg+Klick zum Öffnen</translation>
    </message>
    <message>
        <source>Query running...</source>
        <translation>Abfrage läuft...</translation>
    </message>
    <message>
        <source>Reply complete: %1 bytes.</source>
        <translation>Antwort vollständig: %1 Bytes.</translation>
    </message>
    <message>
        <source>Query ended: %1</source>
        <translation>Abfrage beendet: %1</translation>
    </message>
    <message>
        <source>Query ended.</source>
        <translation>Abfrage beendet.</translation>
    </message>
    <message>
        <source>&amp;Watch This Plan</source>
        <translation>Diesen Plan &amp;beobachten</translation>
    </message>
</context>
<context>
    <name>TRequestRateChart</name>
    <message>
        <source>Requests per minute over the last hour</source>
        <translation>Anfragen pro Minute in der letzten Stunde</translation>
    </message>
    <message>
        <source>This minute %1, the highest minute %2, the last hour %3</source>
        <translation>Diese Minute %1, die höchste Minute %2, die letzte Stunde %3</translation>
    </message>
</context>
<context>
    <name>TServerWindow</name>
    <message>
        <source>Finger server</source>
        <translation>Finger-Server</translation>
    </message>
    <message>
        <source>Peer</source>
        <translation>Gegenstelle</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Zustand</translation>
    </message>
    <message>
        <source>Age</source>
        <translation>Alter</translation>
    </message>
    <message>
        <source>Sent</source>
        <translation>Gesendet</translation>
    </message>
    <message>
        <source>Request</source>
        <translation>Anfrage</translation>
    </message>
    <message>
        <source>No file</source>
        <translation>Keine Datei</translation>
    </message>
    <message>
        <source>Busy</source>
        <translation>Belegt</translation>
    </message>
    <message>
        <source>Idle limit</source>
        <translation>Leerlaufgrenze</translation>
    </message>
    <message>
        <source>Per-source limit</source>
        <translation>Quellengrenze</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurückgesetzt</translation>
    </message>
    <message>
        <source>Gave way to a waiting newcomer</source>
        <translation>Für einen wartenden Neuankömmling geräumt</translation>
    </message>
    <message>
        <source>Waiting for a slot now</source>
        <translation>Jetzt auf einen Platz wartend</translation>
    </message>
    <message>
        <source>The server is down: the program is closing.</source>
        <translation>Der Server ist aus: das Programm wird beendet.</translation>
    </message>
    <message>
        <source>it is not listening</source>
        <translation>er lauscht nicht</translation>
    </message>
    <message>
        <source>it is switched off in Setup</source>
        <translation>er ist in den Einstellungen ausgeschaltet</translation>
    </message>
    <message>
        <source>The server is down: %1</source>
        <translation>Der Server ist aus: %1</translation>
    </message>
    <message>
        <source>every IPv4 and IPv6 address (::)</source>
        <translation>allen IPv4- und IPv6-Adressen (::)</translation>
    </message>
    <message>
        <source>every IPv4 address (0.0.0.0)</source>
        <translation>allen IPv4-Adressen (0.0.0.0)</translation>
    </message>
    <message>
        <source>Listening on %1, port %2</source>
        <translation>Lauscht auf %1, Port %2</translation>
    </message>
    <message>
        <source>free</source>
        <translation>frei</translation>
    </message>
    <message>
        <source>reading request</source>
        <translation>liest die Anfrage</translation>
    </message>
    <message>
        <source>waiting for name</source>
        <translation>wartet auf den Namen</translation>
    </message>
    <message>
        <source>sending</source>
        <translation>sendet</translation>
    </message>
    <message>
        <source>closing</source>
        <translation>schließt</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
    <message>
        <source>answered with a plan</source>
        <translation>mit einem Plan beantwortet</translation>
    </message>
    <message>
        <source>answered with defaults.pln</source>
        <translation>mit defaults.pln beantwortet</translation>
    </message>
    <message>
        <source>no file</source>
        <translation>keine Datei</translation>
    </message>
    <message>
        <source>%1  %2  &quot;%3&quot;  %4</source>
        <translation>%1  %2  &quot;%3&quot;  %4</translation>
    </message>
    <message>
        <source>Nothing failed.</source>
        <translation>Nichts ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>A probe failed.</source>
        <translation>Eine Prüfung ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Nothing answers.</source>
        <translation>Nichts antwortet.</translation>
    </message>
    <message>
        <source>&amp;Slots:</source>
        <translation>&amp;Plätze:</translation>
    </message>
    <message>
        <source>Slots</source>
        <translation>Plätze</translation>
    </message>
    <message>
        <source>Requests per minute over the last hour:</source>
        <translation>Anfragen pro Minute in der letzten Stunde:</translation>
    </message>
    <message>
        <source>Counter</source>
        <translation>Zähler</translation>
    </message>
    <message>
        <source>Since the start</source>
        <translation>Seit dem Start</translation>
    </message>
    <message>
        <source>Last %1 minutes</source>
        <translation>Letzte %1 Minuten</translation>
    </message>
    <message>
        <source>Counters</source>
        <translation>Zähler</translation>
    </message>
    <message>
        <source>Answered with a plan</source>
        <translation>Mit einem Plan beantwortet</translation>
    </message>
    <message>
        <source>Answered with defaults.pln</source>
        <translation>Mit defaults.pln beantwortet</translation>
    </message>
    <message>
        <source>Listen queue overflows (kernel, this network namespace)</source>
        <translation>Überläufe der Warteschlange (Kernel, dieser Netzwerk-Namensraum)</translation>
    </message>
    <message>
        <source>Listen queue drops (kernel, this network namespace)</source>
        <translation>Verworfene der Warteschlange (Kernel, dieser Netzwerk-Namensraum)</translation>
    </message>
    <message>
        <source>Peer faults (resets, closes by clients)</source>
        <translation>Fehler der Gegenstelle (Resets, Schließen durch Clients)</translation>
    </message>
    <message>
        <source>C&amp;ounters:</source>
        <translation>&amp;Zähler:</translation>
    </message>
    <message>
        <source>Requests as they are logged</source>
        <translation>Anfragen, wie sie protokolliert werden</translation>
    </message>
    <message>
        <source>Requests as they are &amp;logged:</source>
        <translation>Anfragen, wie sie pro&amp;tokolliert werden:</translation>
    </message>
    <message>
        <source>Check &amp;My Server</source>
        <translation>&amp;Meinen Server prüfen</translation>
    </message>
    <message>
        <source>Results of Check My Server</source>
        <translation>Ergebnisse von „Meinen Server prüfen“</translation>
    </message>
    <message>
        <source>Check &amp;results:</source>
        <translation>Prüf&amp;ergebnisse:</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>unbekannt</translation>
    </message>
    <message>
        <source>PASS</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>WARN</source>
        <translation>WARNUNG</translation>
    </message>
    <message>
        <source>FAIL</source>
        <translation>FEHLER</translation>
    </message>
    <message>
        <source>NOTE</source>
        <translation>HINWEIS</translation>
    </message>
    <message>
        <source>%1  %2 [%3]: %4</source>
        <translation>%1  %2 [%3]: %4</translation>
    </message>
</context>
<context>
    <name>TWatchController</name>
    <message>
        <source>%1 is watched already.</source>
        <translation>%1 wird schon beobachtet.</translation>
    </message>
    <message>
        <source>%1 changed its plan</source>
        <translation>%1 hat den Plan geändert</translation>
    </message>
    <message>
        <source>These rows of the watch list are skipped:
%1</source>
        <translation>Diese Zeilen der Beobachtungsliste werden übersprungen:
%1</translation>
    </message>
    <message>
        <source>%1 can not be imported: %2</source>
        <translation>%1 kann nicht importiert werden: %2</translation>
    </message>
    <message>
        <source>%1 plans added, %2 watched already.</source>
        <translation>%1 Pläne hinzugefügt, %2 schon beobachtet.</translation>
    </message>
    <message>
        <source>Skipped:</source>
        <translation>Übersprungen:</translation>
    </message>
    <message>
        <source>The watch list could not be written to %1: %2</source>
        <translation>Die Beobachtungsliste konnte nicht nach %1 geschrieben werden: %2</translation>
    </message>
</context>
<context>
    <name>TWatchedPlansWindow</name>
    <message>
        <source>never</source>
        <translation>nie</translation>
    </message>
    <message>
        <source>Watched Plans</source>
        <translation>Beobachtete Pläne</translation>
    </message>
    <message>
        <source>Check &amp;Now</source>
        <translation>Jetzt &amp;prüfen</translation>
    </message>
    <message>
        <source>&amp;Stop Watching</source>
        <translation>&amp;Nicht mehr beobachten</translation>
    </message>
    <message>
        <source>Show Current &amp;Reply</source>
        <translation>Aktuelle &amp;Antwort zeigen</translation>
    </message>
    <message>
        <source>Check &amp;every</source>
        <translation>Prüfen a&amp;lle</translation>
    </message>
    <message>
        <source> minutes</source>
        <translation> Minuten</translation>
    </message>
    <message>
        <source>Notify &amp;me when a watched plan changes</source>
        <translation>&amp;Benachrichtigen, wenn sich ein beobachteter Plan ändert</translation>
    </message>
    <message>
        <source>Checking...</source>
        <translation>Wird geprüft...</translation>
    </message>
    <message>
        <source>* %1</source>
        <translation>* %1</translation>
    </message>
    <message>
        <source>Changed since you last looked</source>
        <translation>Geändert seit Ihrem letzten Blick</translation>
    </message>
    <message>
        <source>No plan is watched. Choose Watch This Plan in the reply&apos;s menu.</source>
        <translation>Kein Plan wird beobachtet. Wählen Sie „Diesen Plan beobachten“ im Menü der Antwort.</translation>
    </message>
    <message>
        <source>Choose a plan to see what changed in it.</source>
        <translation>Wählen Sie einen Plan, um zu sehen, was sich darin geändert hat.</translation>
    </message>
    <message>
        <source>Last checked %1, last changed %2</source>
        <translation>Zuletzt geprüft %1, zuletzt geändert %2</translation>
    </message>
    <message>
        <source>The last check failed: %1</source>
        <translation>Die letzte Prüfung ist fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>No reply has been received yet.</source>
        <translation>Noch keine Antwort empfangen.</translation>
    </message>
    <message>
        <source>No change since the plan was first fetched.</source>
        <translation>Keine Änderung, seit der Plan zum ersten Mal geholt wurde.</translation>
    </message>
    <message>
        <source>Watched plans</source>
        <translation>Beobachtete Pläne</translation>
    </message>
    <message>
        <source>What changed</source>
        <translation>Was sich geändert hat</translation>
    </message>
    <message>
        <source>Minutes between checks</source>
        <translation>Minuten zwischen den Prüfungen</translation>
    </message>
    <message>
        <source>%1 (check failed)</source>
        <translation>%1 (Prüfung fehlgeschlagen)</translation>
    </message>
    <message>
        <source>Plan status</source>
        <translation>Stand des Plans</translation>
    </message>
    <message>
        <source>&amp;Keep checking when Tolvane is closed</source>
        <translation>Auch bei geschlossenem Tolvane &amp;weiter prüfen</translation>
    </message>
    <message>
        <source>Noise rules</source>
        <translation>Rauschregeln</translation>
    </message>
    <message>
        <source>&amp;Ignore lines matching (one regular expression a line):</source>
        <translation>Zeilen &amp;ignorieren, auf die passt (ein regulärer Ausdruck je Zeile):</translation>
    </message>
    <message>
        <source>&amp;Apply Rules</source>
        <translation>Regeln &amp;übernehmen</translation>
    </message>
    <message>
        <source>Comparing the versions...</source>
        <translation>Die Fassungen werden verglichen...</translation>
    </message>
    <message>
        <source>The plan was replaced: %1 lines removed, %2 added. Show Current Reply shows the new text.</source>
        <translation>Der Plan wurde ersetzt: %1 Zeilen entfernt, %2 hinzugefügt. „Aktuelle Antwort zeigen“ zeigt den neuen Text.</translation>
    </message>
    <message numerus="yes">
        <source>(%n more line(s) of the diff; Show Current Reply shows the new text)</source>
        <translation>
            <numerusform>(%n weitere Zeile des Diffs; „Aktuelle Antwort zeigen“ zeigt den neuen Text)</numerusform>
            <numerusform>(%n weitere Zeilen des Diffs; „Aktuelle Antwort zeigen“ zeigt den neuen Text)</numerusform>
        </translation>
    </message>
    <message>
        <source>Stop Watching</source>
        <translation>Nicht mehr beobachten</translation>
    </message>
    <message>
        <source>Stop watching %1? Its kept versions are deleted.</source>
        <translation>%1 nicht mehr beobachten? Seine aufbewahrten Fassungen werden gelöscht.</translation>
    </message>
    <message>
        <source>Checks every hour while Tolvane is closed, with notifications</source>
        <translation>Prüft stündlich, solange Tolvane geschlossen ist, mit Benachrichtigungen</translation>
    </message>
    <message>
        <source>Older version</source>
        <translation>Ältere Fassung</translation>
    </message>
    <message>
        <source>Newer version</source>
        <translation>Neuere Fassung</translation>
    </message>
    <message>
        <source>Compare &amp;version</source>
        <translation>&amp;Vergleichen</translation>
    </message>
    <message>
        <source>&amp;with</source>
        <translation>&amp;mit</translation>
    </message>
    <message>
        <source>&amp;Only new lines</source>
        <translation>Nur neue &amp;Zeilen</translation>
    </message>
    <message>
        <source>%1 (cut)</source>
        <translation>%1 (gekürzt)</translation>
    </message>
    <message>
        <source>nothing (before the first)</source>
        <translation>nichts (vor der ersten)</translation>
    </message>
    <message>
        <source>No new lines.</source>
        <translation>Keine neuen Zeilen.</translation>
    </message>
    <message>
        <source>Im&amp;port...</source>
        <translation>Impor&amp;tieren...</translation>
    </message>
    <message>
        <source>E&amp;xport...</source>
        <translation>E&amp;xportieren...</translation>
    </message>
    <message>
        <source>Import Watched Plans</source>
        <translation>Beobachtete Pläne importieren</translation>
    </message>
    <message>
        <source>Watch lists (*.opml *.txt);;All files (*)</source>
        <translation>Beobachtungslisten (*.opml *.txt);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Export Watched Plans</source>
        <translation>Beobachtete Pläne exportieren</translation>
    </message>
    <message>
        <source>OPML (*.opml);;Plain text (*.txt)</source>
        <translation>OPML (*.opml);;Reiner Text (*.txt)</translation>
    </message>
</context>
</TS>
