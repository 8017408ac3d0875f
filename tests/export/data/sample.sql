insert into t (id,name,price,qty) values (1,'O''Brien','12.50',0.5);
insert into t (id,name,price,qty) values (2,null,null,-3);
insert into t (id,name,price,qty) values (3,'it''s "x"; --','7',null);
