<html><head><meta charset="utf-8"><title>Tarvolo - Übertragung an den Webshop</title></head>
<body>
<h1>Übertragung an den Webshop</h1>
<h2><a name="a1"></a>Bestellung senden</h2>
<p>Beim Export mit &bdquo;an Webshop senden&ldquo; überträgt Tarvolo die
gewählten Positionen als Bestellung an den Webshop. Während der Übertragung
zeigt ein Fenster den Fortschritt. Der Webshop antwortet mit einem
Übertragungscode; auf Wunsch öffnet sich danach die Importseite des Shops im
Browser, auf der Sie die Bestellung prüfen und abschicken.</p>
</body></html>
