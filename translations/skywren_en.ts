<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>TfrmMain</name>
    <message numerus="yes">
        <source>%n message(s) selected.<byte value="xd"/>
Confirm deletion ?</source>
        <translation>
            <numerusform>%n message(s) selected.<byte value="xd"/>
Confirm deletion ?</numerusform>
            <numerusform>%n message(s) selected.<byte value="xd"/>
Confirm deletion ?</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>check</name>
    <message numerus="yes">
        <source>%n message(s) of the last check kept, not refreshed; next log-in allowed at %1</source>
        <translation>
            <numerusform>%n message of the last check kept, not refreshed; next log-in allowed at %1</numerusform>
            <numerusform>%n messages of the last check kept, not refreshed; next log-in allowed at %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n message(s) of the last check kept, not refreshed; it is tried again at the next check</source>
        <translation>
            <numerusform>%n message of the last check kept, not refreshed; it is tried again at the next check</numerusform>
            <numerusform>%n messages of the last check kept, not refreshed; it is tried again at the next check</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>No answer from the server within %n second(s)</source>
        <translation>
            <numerusform>No answer from the server within %n second</numerusform>
            <numerusform>No answer from the server within %n seconds</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>cli</name>
    <message numerus="yes">
        <source>checked, %n message(s)</source>
        <translation>
            <numerusform>checked, %n message</numerusform>
            <numerusform>checked, %n messages</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n password(s) moved into the desktop&apos;s keyring</source>
        <translation>
            <numerusform>%n password moved into the desktop&apos;s keyring</numerusform>
            <numerusform>%n passwords moved into the desktop&apos;s keyring</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n password(s) moved into the accounts file</source>
        <translation>
            <numerusform>%n password moved into the accounts file</numerusform>
            <numerusform>%n passwords moved into the accounts file</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>diagnose</name>
    <message numerus="yes">
        <source>%n second(s)</source>
        <translation>
            <numerusform>%n second</numerusform>
            <numerusform>%n seconds</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>valid until %1 (in %n minute(s))</source>
        <translation>
            <numerusform>valid until %1 (in %n minute)</numerusform>
            <numerusform>valid until %1 (in %n minutes)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n message(s)</source>
        <translation>
            <numerusform>%n message</numerusform>
            <numerusform>%n messages</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>supported, but %1 of %n id(s) are not what RFC 1939 allows (1 to 70 visible characters)</source>
        <translation>
            <numerusform>supported, but %1 of %n id are not what RFC 1939 allows (1 to 70 visible characters)</numerusform>
            <numerusform>supported, but %1 of %n ids are not what RFC 1939 allows (1 to 70 visible characters)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>supported: %n unique id(s)</source>
        <translation>
            <numerusform>supported: %n unique id</numerusform>
            <numerusform>supported: %n unique ids</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>notice</name>
    <message numerus="yes">
        <source>and %n more</source>
        <translation>
            <numerusform>and %n more</numerusform>
            <numerusform>and %n more</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>status</name>
    <message numerus="yes">
        <source>%n message(s) waiting</source>
        <translation>
            <numerusform>%n message waiting</numerusform>
            <numerusform>%n messages waiting</numerusform>
        </translation>
    </message>
</context>
</TS>
