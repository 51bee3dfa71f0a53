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
    <name>SearchFile</name>
    <message>
        <source>Settings file %1 ignored: %2</source>
        <translation>Einstellungsdatei %1 übergangen: %2</translation>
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
        <source>In the plan editor: the preview in a plain terminal client</source>
        <translation>Im Plan-Editor: die Vorschau in einem einfachen Terminal-Client</translation>
    </message>
    <message>
        <source>In the plan editor: close, asking about unsaved changes</source>
        <translation>Im Plan-Editor: schließen, mit Rückfrage bei ungespeicherten Änderungen</translation>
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
        <source>This plan holds carriage returns inside lines; the editor shows them as line breaks, and a save writes them as line ends.</source>
        <translation>Dieser Plan enthält Wagenrückläufe innerhalb von Zeilen; der Editor zeigt sie als Zeilenumbrüche, und Speichern schreibt sie als Zeilenenden.</translation>
    </message>
    <message>
        <source>This plan holds line or paragraph separators; the editor shows them as line breaks, and a save writes them as line ends.</source>
        <translation>Dieser Plan enthält Zeilen- oder Absatztrenner; der Editor zeigt sie als Zeilenumbrüche, und Speichern schreibt sie als Zeilenenden.</translation>
    </message>
    <message>
        <source>This plan is not UTF-8: it is shown as Latin-1 and saved so unless UTF-8 is chosen.</source>
        <translation>Dieser Plan ist kein UTF-8: er wird als Latin-1 gezeigt und so gespeichert, sofern nicht UTF-8 gewählt wird.</translation>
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
        <source>the saved file: %1</source>
        <translation>die gespeicherte Datei: %1</translation>
    </message>
    <message>
        <source>The text holds characters that Latin-1 cannot store: choose UTF-8 to save it.</source>
        <translation>Der Text enthält Zeichen, die Latin-1 nicht speichern kann: wählen Sie UTF-8, um ihn zu speichern.</translation>
    </message>
    <message>
        <source>%1: warning: %2</source>
        <translation>%1: Warnung: %2</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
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
        <source>In a plain terminal client</source>
        <translation>In einem einfachen Terminal-Client</translation>
    </message>
    <message>
        <source>In a plain &amp;terminal client:</source>
        <translation>In einem einfachen &amp;Terminal-Client:</translation>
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
        <source>Plan</source>
        <translation>Plan</translation>
    </message>
    <message>
        <source>defaults.pln</source>
        <translation>defaults.pln</translation>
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
        <source>Gave way</source>
        <translation>Geräumt</translation>
    </message>
    <message>
        <source>Waiting</source>
        <translation>Wartend</translation>
    </message>
    <message>
        <source>Requests as they are logged:</source>
        <translation>Anfragen, wie sie protokolliert werden:</translation>
    </message>
    <message>
        <source>Check My Server</source>
        <translation>Meinen Server prüfen</translation>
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
</context>
</TS>
