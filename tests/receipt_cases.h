// Outgoing texts and what the plug-in must leave of them, shared by the tests
// of the rewrite itself and of BKC_OnSend through the real DLL.
#pragma once

#include <string>
#include <vector>

struct ReceiptCase {
    const char* Name;
    std::string Text;
    std::string Expected;
};

inline const std::vector<ReceiptCase>& ReceiptCases()
{
    static const std::string receipt = "Subject: Read Receipt for \"Hello\"\r\n";
    static const std::vector<ReceiptCase> cases = {
        { "receipt marker alone", "To: a@example.jp\r\n" + receipt + "\r\nbody\r\n",
            "To: a@example.jp\r\n" + receipt + "\r\nbody\r\n" },
        { "sender marker alone", "Sender: <>\r\nSubject: Hello\r\n\r\nbody\r\n",
            "Sender: <>\r\nSubject: Hello\r\n\r\nbody\r\n" },
        { "receipt with empty sender line", "From: a@example.jp\r\nSender: <>\r\n" + receipt + "\r\nbody\r\n",
            "From: a@example.jp\r\n" + receipt + "\r\nbody\r\n" },
        { "sender marker only in the body", receipt + "\r\nsee Sender: <>\r\nend\r\n",
            receipt + "\r\nsee end\r\n" },
        { "receipt marker only in the body", "Sender: <>\r\nSubject: x\r\n\r\nSubject: Read Receipt for y\r\n",
            "Subject: x\r\n\r\nSubject: Read Receipt for y\r\n" },
        { "receipt marker before the sender", receipt + "Sender: <>\r\n\r\n", receipt + "\r\n" },
        { "only the first of two sender markers", "Sender: <>\r\nSender: <>\r\n" + receipt,
            "Sender: <>\r\n" + receipt },
        { "blank before the line end", "Sender: <> \r\n" + receipt, "\n" + receipt },
        { "lines ended by LF alone", "Sender: <>\nTo: b\n" + receipt, "o: b\n" + receipt },
        { "marker inside a header line", "X-Sender: <>\r\n" + receipt, "X-" + receipt },
        { "lower-case marker", "sender: <>\r\n" + receipt, "sender: <>\r\n" + receipt },
        { "no blank after the colon", "Sender:<>\r\n" + receipt, "Sender:<>\r\n" + receipt },
        { "receipt marker in lower case", "Sender: <>\r\nsubject: read receipt for x\r\n",
            "Sender: <>\r\nsubject: read receipt for x\r\n" },
        { "near-matches before the markers", "Sender: <x>\r\nSender: <\r\nSubject: Read Receipt fo\r\n" + receipt + "Sender: <>\r\n",
            "Sender: <x>\r\nSender: <\r\nSubject: Read Receipt fo\r\n" + receipt },
        { "empty text", "", "" },
        { "sender line last", receipt + "Sender: <>\r\n", receipt },
        // Fewer than two bytes after the marker: it goes with what follows it,
        // and nothing past the terminator is touched.
        { "one byte after the marker", receipt + "Sender: <>\r", receipt },
        { "marker at the very end", receipt + "Sender: <>", receipt },
        { "double-byte text around the line", "\x93\xfa\x96\x7b\r\nSender: <>\r\n" + receipt + "\x82\xa0",
            "\x93\xfa\x96\x7b\r\n" + receipt + "\x82\xa0" },
    };
    return cases;
}
