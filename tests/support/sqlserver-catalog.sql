-- SQL Server's compatibility catalog views, as far as the program reads them, over an SQLite database:
-- sysobjects lists tables (xtype 'U'), views ('V') and system tables ('S'; here SQLite's own), one id each;
-- syscolumns lists their columns with that id and the column's position. The views themselves are not
-- listed, as SQL Server does not list its own catalog in a database's sysobjects.
CREATE VIEW sysobjects AS
SELECT name,
       rowid AS id,
       CASE WHEN name LIKE 'sqlite\_%' ESCAPE '\' THEN 'S' WHEN type = 'table' THEN 'U' ELSE 'V' END AS xtype,
       CASE WHEN name LIKE 'sqlite\_%' ESCAPE '\' THEN 'S' WHEN type = 'table' THEN 'U' ELSE 'V' END AS type
FROM sqlite_master
WHERE type IN ('table', 'view') AND name NOT IN ('sysobjects', 'syscolumns');

CREATE VIEW syscolumns AS
SELECT c.name AS name, o.id AS id, c.cid + 1 AS colid
FROM sysobjects o, pragma_table_info(o.name) c;
